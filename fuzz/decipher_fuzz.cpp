// The buffer cipher over untrusted bytes: a damaged block is refused, never misread, and a
// block that is accepted enciphers back to a block that deciphers to the same bytes.
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tolv/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    cipher_buf_t* plain = decipher_buf(data, static_cast<u32>(size), nullptr);
    if (plain) {
        fuzz_accept();
        cipher_buf_t* again = cipher_buf(plain->data, plain->length, nullptr);
        cipher_buf_t* back = again ? decipher_buf(again->data, again->length, nullptr) : nullptr;
        if (!back || back->length != plain->length || std::memcmp(back->data, plain->data, plain->length) != 0)
            __builtin_trap();
        cipher_buf_free(back);
        cipher_buf_free(again);
        cipher_buf_free(plain);
    }
    fuzz_forget_messages();
    return 0;
}
