// The WebAssembly build signs nothing: its interface refuses the image
// proxy's key before any renderer is built (wasm/src/glue.cpp), and the
// library refuses a proxy without a key, so nothing reaches these. Should
// that ever change, the call stops the render with a trap, which the
// package reports as an Error, instead of writing an unsigned address.
#include <openssl/evp.h>
#include <openssl/hmac.h>

extern "C" const EVP_MD *EVP_sha1(void) { return nullptr; }

extern "C" unsigned char *HMAC(const EVP_MD *, const void *, int,
                               const unsigned char *, size_t, unsigned char *,
                               unsigned int *) {
  __builtin_trap();
}
