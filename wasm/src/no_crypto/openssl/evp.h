// The WebAssembly build's stand-in for the part of OpenSSL's <openssl/evp.h>
// the image proxy names. The browser package refuses the proxy's key (a key
// in a page is public; proxied images are rendered on the server), so no
// signature is ever made there; see no_hmac.cpp.
#pragma once

#define EVP_MAX_MD_SIZE 64

#ifdef __cplusplus
extern "C" {
#endif

typedef struct evp_md_st EVP_MD;
const EVP_MD *EVP_sha1(void);

#ifdef __cplusplus
}
#endif
