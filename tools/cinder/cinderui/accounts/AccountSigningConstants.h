#pragma once
// The signing constants agreed with the signed account services, handed to the back ends by
// whoever holds the launcher's configuration: the back ends themselves read no configuration of
// the launcher. Empty when the edition names none; a back end refuses to sign in without its own.
#include <string>

namespace ZEL {

struct AccountSigningConstants {
    std::string kpx;    // 25 characters
    std::string tolva;  // 9 characters
};

}  // namespace ZEL
