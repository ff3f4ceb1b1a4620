// Image addresses sent through a site's signing image proxy, so that a
// reader's browser asks the site, not the image's host: the address becomes
// BASE/HEX(HMAC-SHA1(key, address))/HEX(address), the form that the common
// signing image proxies read. Internal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorbel {

class ImageProxy {
 public:
  // `base`: an http(s) URL without a trailing '/' (imageProxyBase in
  // option_values.h); `key`: the secret shared with the proxy.
  ImageProxy(std::string base, std::string key);

  // Rewrites an accepted image address in place when it names a host: an
  // http(s) address, or one starting with "//", which is sent as https.
  // Relative addresses, and those of other schemes, stay as they are.
  void rewrite(std::string& url) const;

  // The proxy's address for the absolute `url`.
  std::string address(std::string_view url) const;

  // The most that rewrite, with a proxy at `base`, adds to an address of n
  // bytes beyond n more (its hex form is 2n): the base, the two '/', the
  // hex HMAC-SHA1, and the "https:" put before an address that starts with
  // "//", hex-encoded. Inline, so that asking it links none of the signing.
  static constexpr size_t addedLength(std::string_view base) {
    return base.size() + 1 + 2 * kDigestSize + 1 + 2 * kSchemeForHostOnly.size();
  }

 private:
  // The size of an HMAC-SHA1.
  static constexpr size_t kDigestSize = 20;
  // What rewrite puts before an address that starts with "//".
  static constexpr std::string_view kSchemeForHostOnly = "https:";

  std::string base_;
  std::string key_;
};

}  // namespace quorbel
