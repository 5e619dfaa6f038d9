#pragma once

namespace ZEL {

// Initialises the TLS library for the process: its allocation functions first (the C run
// time's), then the algorithms, the error strings and the built-in engines. Call once, before
// any other TLS call of the process.
void InitOpenSsl();

}  // namespace ZEL
