// Site options drawn from a fuzz input, for the targets that run the whole
// pipeline. An input that starts with a NUL byte carries options in its
// next four bytes (missing ones read as 0) and the document after them; any
// other input is a document rendered with the defaults, so that the seeds
// and most mutations keep the program's own configuration, and the fuzzer
// reaches the options by writing one byte.
//
//   byte 1  0x01 hard_breaks=false     0x02 typography=false
//           0x04 code_language_class   0x08 heading_ids
//           0x10 footnotes             0x20 links_new_tab
//           0x40 image_proxy with its key
//   byte 2  bits 0-2 id_prefix (kPrefixes), bits 3-5 url_schemes
//           (kSchemes), bits 6-7 the image proxy (kProxies)
//   byte 3  link_rel: 0x01 drops nofollow; 0x02 noopener, 0x04 noreferrer,
//           0x08 ugc, 0x10 sponsored, 0x20 external; 0x40 in reverse
//           order; 0x80 spelled loosely (extra spaces, a token repeated)
//   byte 4  bits 0-1 the proxy's key (kKeys)
//
// Four zero bytes are the defaults. Each drawn value is set through
// SetOption, as a site would set it; a refusal is a finding.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "quorbel_markdown/safe_html.h"
#include "quorbel_markdown/site_options.h"

namespace fuzzoptions {

// Prefixes: none; the usual one; ones that the ids the output makes already
// start with ("fn" and "fnref:" of footnotes, "h" of many headings), so that
// the "already prefixed" path is taken often; and the longest allowed.
inline const std::array<std::string, 8> kPrefixes = {
    "", "user-content-", "fn", "fnref:", "h", "Z.9_", "x-", "abcdefghijklmnopqrstuvwxyz_:.-09"};

// Schemes: the default, widened sets, narrowed ones and none at all, in
// mixed case too.
inline const std::array<std::string, 8> kSchemes = {
    "http https mailto",
    "http https mailto tel",
    "https",
    "",
    "HTTP Https MAILTO tel",
    "mailto tel sms",
    "http https mailto tel sms xmpp irc",
    "https http ftp news"};

// Proxy bases: a short one, the longest allowed (100 bytes), one with a port
// and a trailing slash, one with a path.
inline const std::array<std::string, 4> kProxies = {
    "https://camo.example.org", "https://images.example.org/proxy/" + std::string(67, 'c'),
    "http://proxy.example:8080/img/", "https://img.example/a/b"};

inline const std::array<std::string, 4> kKeys = {"k", "s3cret", std::string(64, 'K'),
                                                 std::string("\x01\xff key\x7f", 8)};

inline const std::array<std::string_view, 6> kRelTokens = {"nofollow", "noopener", "noreferrer",
                                                           "ugc",      "sponsored", "external"};

struct Drawn {
  quorbel::SiteOptions options;
  std::string_view document;
  // What the output may hold under the options.
  fuzzcheck::SiteMarkup markup;
  // The header bytes that mattered; equal keys, equal options.
  uint32_t key = 0;
  bool defaults() const { return options == quorbel::SiteOptions(); }
};

inline std::string hmacSha1Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
           message.size(), digest, &size) == nullptr) {
    fuzzcheck::fail("HMAC failed", message);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xf];
  }
  return hex;
}

inline void set(quorbel::SiteOptions& options, std::string_view name, std::string_view value) {
  try {
    quorbel::SetOption(options, name, value);
  } catch (const quorbel::OptionError& e) {
    fuzzcheck::fail("a drawn option was refused", e.what());
  }
}

inline Drawn draw(const uint8_t* data, size_t size) {
  Drawn d;
  d.document = std::string_view(reinterpret_cast<const char*>(data), size);
  if (size == 0 || data[0] != 0) return d;
  uint8_t header[4] = {0, 0, 0, 0};
  size_t used = 1;
  for (size_t i = 0; i < 4 && used < size; ++i) header[i] = data[used++];
  d.document.remove_prefix(used);

  const uint8_t flags = header[0], choice = header[1], rel = header[2];
  const bool proxy = flags & 0x40;
  d.key = (flags & 0x7f) | (choice & (proxy ? 0xff : 0x3f)) << 8 | uint32_t{rel} << 16 |
          uint32_t{proxy ? header[3] & 3u : 0u} << 24;

  quorbel::SiteOptions& o = d.options;
  if (flags & 0x01) set(o, "hard_breaks", "false");
  if (flags & 0x02) set(o, "typography", "false");
  if (flags & 0x04) set(o, "code_language_class", "true");
  if (flags & 0x08) set(o, "heading_ids", "true");
  if (flags & 0x10) set(o, "footnotes", "true");
  if (flags & 0x20) set(o, "links_new_tab", "true");
  if (proxy) {
    set(o, "image_proxy", kProxies[choice >> 6]);
    set(o, "image_proxy_key", kKeys[header[3] & 3]);
  }
  if (choice & 7) set(o, "id_prefix", kPrefixes[choice & 7]);
  if (choice & 0x38) set(o, "url_schemes", kSchemes[(choice >> 3) & 7]);
  if (rel) {
    std::vector<std::string_view> tokens;
    if (!(rel & 0x01)) tokens.push_back(kRelTokens[0]);
    for (size_t bit = 1; bit < kRelTokens.size(); ++bit) {
      if (rel & (1u << bit)) tokens.push_back(kRelTokens[bit]);
    }
    if (rel & 0x40) std::reverse(tokens.begin(), tokens.end());
    std::string value;
    for (std::string_view t : tokens) value.append(rel & 0x80 ? "  " : value.empty() ? "" : " ").append(t);
    if ((rel & 0x80) && !tokens.empty()) value.append(" ").append(tokens[0]).append(" ");
    set(o, "link_rel", value);
  }

  // The markup the options allow, read from the options' own words.
  fuzzcheck::SiteMarkup& m = d.markup;
  m.languageClass = o.codeLanguageClass;
  m.newTab = o.linksNewTab;
  m.rel.clear();
  for (std::string_view token : fuzzcheck::spaceSeparated(o.linkRel)) {
    bool seen = false;
    for (const std::string& t : m.rel) seen = seen || t == token;
    if (!seen) m.rel.emplace_back(token);
  }
  m.idPrefix = o.idPrefix;
  // Ids the output makes itself can meet ids the text wrote: then each may
  // appear once.
  m.uniqueIds = !o.idPrefix.empty() || o.headingIds || o.footnotes;
  m.schemes.clear();
  for (std::string_view token : fuzzcheck::spaceSeparated(o.urlSchemes)) {
    std::string scheme(token);
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    m.schemes.push_back(std::move(scheme));
  }
  if (proxy) {
    m.imageProxy = o.imageProxy;
    while (m.imageProxy.ends_with('/')) m.imageProxy.pop_back();
    const std::string secret = o.imageProxyKey;
    m.proxySignature = [secret](std::string_view url) { return hmacSha1Hex(secret, url); };
  }
  return d;
}

// What the drawn options build (a renderer, a configuration), built once per
// distinct header and kept for the inputs that follow (a few dozen at most,
// then dropped).
template <class Built>
const Built& builtFor(const Drawn& d) {
  static std::map<uint32_t, Built> built;
  auto found = built.find(d.key);
  if (found != built.end()) return found->second;
  if (built.size() >= 64) built.clear();
  try {
    return built.try_emplace(d.key, d.options).first->second;
  } catch (const quorbel::OptionError& e) {
    fuzzcheck::fail("drawn options were refused", e.what());
  }
}

inline const quorbel::SafeHtmlRenderer& rendererFor(const Drawn& d) {
  return builtFor<quorbel::SafeHtmlRenderer>(d);
}

}  // namespace fuzzoptions
