// Image addresses sent through a site's signing image proxy, so that a
// reader's browser asks the site, not the image's host: the address becomes
// BASE/HEX(HMAC-SHA1(key, address))/HEX(address), the form that the common
// signing image proxies read. Internal.
#pragma once

#include <string>
#include <string_view>

namespace quorbel {

class ImageProxy {
 public:
  // `base`: an http(s) URL without a trailing '/'; `key`: the secret shared
  // with the proxy.
  ImageProxy(std::string base, std::string key);

  // Rewrites an accepted image address in place when it names a host: an
  // http(s) address, or one starting with "//", which is sent as https.
  // Relative addresses, and those of other schemes, stay as they are.
  void rewrite(std::string& url) const;

  // The proxy's address for the absolute `url`.
  std::string address(std::string_view url) const;

 private:
  std::string base_;
  std::string key_;
};

}  // namespace quorbel
