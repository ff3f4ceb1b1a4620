// The image proxy: which addresses it rewrites, the form of its addresses,
// and the length it tells the engine's budgets that its addresses add.
#include "quorbel_markdown/image_proxy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorbel::ImageProxy;

// The signature in the proxy's address for `url`: the part between the
// last two '/'.
std::string signatureOf(const ImageProxy& proxy, const std::string& url) {
  const std::string address = proxy.address(url);
  const size_t last = address.rfind('/');
  const size_t before = address.rfind('/', last - 1);
  return address.substr(before + 1, last - before - 1);
}

TEST(ImageProxy, AddressIsBaseSignatureAndHexOfTheUrl) {
  const ImageProxy proxy("https://p.example", "s3cret");
  const std::string address = proxy.address("http://x/y");
  const std::string signature = signatureOf(proxy, "http://x/y");
  EXPECT_EQ(signature.size(), 40u);
  EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(address, "https://p.example/" + signature + "/687474703a2f2f782f79");
  // Another key, another signature; another address, another signature.
  EXPECT_NE(signatureOf(ImageProxy("https://p.example", "other"), "http://x/y"),
            signature);
  EXPECT_NE(signatureOf(proxy, "http://x/z"), signature);
}

TEST(ImageProxy, RewritesAddressesThatNameAHost) {
  const ImageProxy proxy("https://p.example", "k");
  struct Case {
    std::string url, want;
  };
  const Case cases[] = {
      {"http://x/y", proxy.address("http://x/y")},
      {"https://x/y", proxy.address("https://x/y")},
      {"//x/y", proxy.address("https://x/y")},
      {"/local.png", "/local.png"},
      {"local.png", "local.png"},
      {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
  };
  for (const Case& c : cases) {
    std::string url = c.url;
    proxy.rewrite(url);
    EXPECT_EQ(url, c.want) << c.url;
  }
}

// What the configuration charges per reference image is the most rewriting
// adds to an address of n bytes beyond 2n: reached by "//" addresses, which
// gain "https:" before they are hex-encoded.
TEST(ImageProxy, AddedLengthIsWhatRewritingAddsAtMost) {
  for (const std::string base :
       {"https://p.example", "http://proxy.example:8080/img/camo"}) {
    const ImageProxy proxy(base, "k");
    const size_t most = ImageProxy::addedLength(base);
    EXPECT_EQ(most, base.size() + 54) << base;
    for (const std::string url :
         {"//x/y", "//", "http://x/y", "https://a.example/b.png?c=d"}) {
      std::string rewritten = url;
      proxy.rewrite(rewritten);
      const size_t added = rewritten.size() - 2 * url.size();
      EXPECT_LE(added, most) << base << " " << url;
      if (url.starts_with("//")) {
        EXPECT_EQ(added, most) << base << " " << url;
      }
    }
  }
}

}  // namespace
