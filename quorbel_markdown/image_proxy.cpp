// The signed proxy address of an image. HMAC-SHA1 comes from OpenSSL's
// libcrypto: a keyed hash is not something to write ourselves.
#include "quorbel_markdown/image_proxy.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <new>
#include <optional>
#include <utility>

#include "sanitizer/url.h"

namespace quorbel {

namespace {

void appendHex(std::string& out, const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xf]);
  }
}

}  // namespace

ImageProxy::ImageProxy(std::string base, std::string key)
    : base_(std::move(base)), key_(std::move(key)) {}

void ImageProxy::rewrite(std::string& url) const {
  if (url.starts_with("//")) {
    url = address(std::string(kSchemeForHostOnly) + url);
    return;
  }
  std::optional<sanitizer::URL> parsed = sanitizer::ParseURL(url);
  if (parsed && (parsed->scheme == "http" || parsed->scheme == "https")) {
    url = address(url);
  }
}

std::string ImageProxy::address(std::string_view url) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  if (HMAC(EVP_sha1(), key_.data(), static_cast<int>(key_.size()),
           reinterpret_cast<const unsigned char*>(url.data()), url.size(),
           digest, &digestSize) == nullptr) {
    // The one way a one-shot HMAC of a built-in digest fails.
    throw std::bad_alloc();
  }
  std::string out;
  out.reserve(base_.size() + 2 + 2 * digestSize + 2 * url.size());
  out.append(base_);
  out.push_back('/');
  appendHex(out, digest, digestSize);
  out.push_back('/');
  appendHex(out, reinterpret_cast<const unsigned char*>(url.data()), url.size());
  return out;
}

}  // namespace quorbel
