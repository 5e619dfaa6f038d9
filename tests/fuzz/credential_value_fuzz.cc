// Decrypts an entry of the credential store from arbitrary text: a block that does not verify
// must be refused, never read out of bounds; what is read must encrypt and decrypt back.
#include "cinder/cinderui/accounts/codec/CredentialCipher.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    static const unsigned char kKey[32] = {7, 1, 2, 3};
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> value = ZEL::CredentialCipher::DecryptValue(kKey, "Facebook", text);
    const std::string plain = value.value_or(text);
    const std::string again = ZEL::CredentialCipher::EncryptValue(kKey, "Facebook", plain);
    if (ZEL::CredentialCipher::DecryptValue(kKey, "Facebook", again) != plain)
        std::abort();
    (void)ZEL::CredentialCipher::CheckText(kKey, {{"Facebook", plain}});
    return 0;
}
