// The sanitizer's URL parser and serialiser.
#include "sanitizer/url.h"
#include "sanitizer/normalised_url.h"

#include <array>
#include <cstdint>

#include "text/ascii.h"
#include "text/find_bytes.h"

namespace sanitizer {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Turns every "%XX" into its byte; false when a '%' is not followed by two
// hexadecimal digits. '+' stays '+'.
bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  size_t i = text.find('%');
  if (i == std::string_view::npos) {
    out.assign(text);
    return true;
  }
  out.reserve(text.size());
  size_t run = 0;
  for (; i != std::string_view::npos; i = text.find('%', run)) {
    out.append(text.data() + run, i - run);
    if (i + 2 >= text.size()) return false;
    int hi = ascii::hexValue(static_cast<unsigned char>(text[i + 1]));
    int lo = ascii::hexValue(static_cast<unsigned char>(text[i + 2]));
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    run = i + 3;
  }
  out.append(text.data() + run, text.size() - run);
  return true;
}

// Which bytes each URL component writes as they are; all others become
// "%XX" with upper-case hexadecimal digits.
enum class Component { Path, UserInfo, Fragment };

using ByteSet = std::array<bool, 256>;

ByteSet unreservedBytes() {
  ByteSet set{};
  for (int c = 'a'; c <= 'z'; ++c) set[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) set[c] = true;
  for (int c = '0'; c <= '9'; ++c) set[c] = true;
  for (char c : std::string_view("-_.~")) set[static_cast<uint8_t>(c)] = true;
  return set;
}

ByteSet withBytes(ByteSet set, std::string_view bytes) {
  for (char c : bytes) set[static_cast<uint8_t>(c)] = true;
  return set;
}

const ByteSet& keptBytes(Component component) {
  // Paths keep the reserved bytes except '?', which would start a query.
  static const ByteSet path = withBytes(unreservedBytes(), "$&+,/:;=@");
  // User information keeps the reserved bytes except '@', '/' and ':',
  // which delimit it, and '?', which would end the authority.
  static const ByteSet userInfo = withBytes(unreservedBytes(), "$&+,;=");
  static const ByteSet fragment = withBytes(unreservedBytes(), "$&+,/:;=?@");
  switch (component) {
    case Component::Path:
      return path;
    case Component::UserInfo:
      return userInfo;
    case Component::Fragment:
      break;
  }
  return fragment;
}

void appendEscaped(std::string& out, std::string_view text,
                   Component component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const ByteSet& kept = keptBytes(component);
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (kept[c]) continue;
    out.append(text.data() + run, i - run);
    const char escape[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
    out.append(escape, 3);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// Whether escaping the percent-decoded `text` with the bytes `kept` gives
// `text` back: every byte is one it keeps, or a "%XX" with upper-case
// digits for a byte it does not keep.
bool escapesToItself(std::string_view text, const ByteSet& kept) {
  const char* p = text.data();
  const size_t n = text.size();
  const auto keeps = [&](size_t at) -> unsigned {
    return kept[static_cast<uint8_t>(p[at])];
  };
  size_t i = 0;
  for (;;) {
    // Runs of kept bytes, four at a time.
    while (i + 4 <= n &&
           (keeps(i) & keeps(i + 1) & keeps(i + 2) & keeps(i + 3)) != 0) {
      i += 4;
    }
    while (i < n && kept[static_cast<uint8_t>(p[i])]) ++i;
    if (i == n) return true;
    if (p[i] != '%' || n - i < 3) return false;
    const uint8_t hi = static_cast<uint8_t>(p[i + 1]);
    const uint8_t lo = static_cast<uint8_t>(p[i + 2]);
    const bool upperHex = ((hi >= '0' && hi <= '9') || (hi >= 'A' && hi <= 'F')) &&
                          ((lo >= '0' && lo <= '9') || (lo >= 'A' && lo <= 'F'));
    if (!upperHex || kept[ascii::hexValue(hi) * 16 + ascii::hexValue(lo)]) {
      return false;
    }
    i += 3;
  }
}

}  // namespace

// The cases follow ParseURL step by step, and SerializeURL for each: any
// case where writing back would add, drop, lower-case, decode or escape a
// byte answers false.
bool IsNormalisedURL(std::string_view text, URLSummary& summary) {
  summary = URLSummary{};
  if (size_t hash = text.find('#'); hash != std::string_view::npos) {
    // An empty fragment is dropped with its '#'.
    const std::string_view fragment = text.substr(hash + 1);
    if (fragment.empty() ||
        !escapesToItself(fragment, keptBytes(Component::Fragment))) {
      return false;
    }
    text = text.substr(0, hash);
  }
  // "*" alone is the path "*", which is escaped; the path check below
  // refuses it.

  std::string_view scheme;
  std::string_view rest = text;
  bool upperCase = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z') continue;
    if (c >= 'A' && c <= 'Z') {
      upperCase = true;
      continue;
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      // A parse error, or a scheme that is lower-cased.
      if (i == 0 || upperCase) return false;
      scheme = text.substr(0, i);
      rest = text.substr(i + 1);
    }
    break;
  }

  // The raw query is kept byte for byte; an empty one is dropped with its
  // '?'.
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    if (question + 1 == rest.size()) return false;
    rest = rest.substr(0, question);
  }

  const bool hasScheme = !scheme.empty();
  if (hasScheme && (rest.empty() || rest[0] != '/')) {
    // The opaque part, byte for byte; an empty one writes "//" instead.
    if (rest.empty()) return false;
    summary.scheme = scheme;
    return true;
  }
  std::string_view path = rest;
  bool namesHost = false;
  if (rest.starts_with("//") && (hasScheme || !rest.starts_with("///"))) {
    std::string_view authority = rest.substr(2);
    const size_t slash = authority.find('/');
    path = slash == std::string_view::npos ? std::string_view()
                                           : authority.substr(slash);
    authority = authority.substr(0, slash);
    // User information is decoded and escaped again; a '%' in the host is
    // a parse error.
    using AtOrPercent = simd::byteSet<1, 0, '@', '%'>;
    if (AtOrPercent::find(authority, 0) != authority.size()) return false;
    namesHost = !authority.empty();
    // Without a scheme or a host, nothing writes the "//".
    if (!hasScheme && !namesHost) return false;
  } else {
    // A scheme without an authority gains "//"; a bare path gains "/." in
    // front of "//" and "./" in front of a colon in its first segment.
    if (hasScheme || rest.starts_with("//")) return false;
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      return false;
    }
  }
  // The path's decoded '/' and ':' bytes, which the checks above look at,
  // are those written as they are: a "%2F" or "%3A" is refused here.
  if (!escapesToItself(path, keptBytes(Component::Path))) return false;
  summary.scheme = scheme;
  summary.namesHost = namesHost;
  return true;
}

std::optional<URL> ParseURL(std::string_view text) {
  URL url;
  std::string_view fragment;
  bool hasFragment = false;
  if (size_t hash = text.find('#'); hash != std::string_view::npos) {
    fragment = text.substr(hash + 1);
    hasFragment = true;
    text = text.substr(0, hash);
  }

  if (text == "*") {
    url.path = "*";
  } else {
    std::string_view rest = text;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (isAsciiLetter(c)) continue;
      if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
        if (i == 0) break;
        continue;
      }
      if (c == ':') {
        if (i == 0) return std::nullopt;
        url.scheme.assign(text.substr(0, i));
        for (char& s : url.scheme) s = ascii::lower(s);
        rest = text.substr(i + 1);
      }
      break;
    }

    if (size_t question = rest.find('?'); question != std::string_view::npos) {
      url.rawQuery.assign(rest.substr(question + 1));
      rest = rest.substr(0, question);
    }

    const bool hasScheme = !url.scheme.empty();
    if (hasScheme && (rest.empty() || rest[0] != '/')) {
      url.opaque.assign(rest);
    } else {
      if (rest.starts_with("//") && (hasScheme || !rest.starts_with("///"))) {
        std::string_view authority = rest.substr(2);
        size_t slash = authority.find('/');
        if (slash != std::string_view::npos) {
          rest = authority.substr(slash);
          authority = authority.substr(0, slash);
        } else {
          rest = {};
        }
        std::string_view host = authority;
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
          host = authority.substr(at + 1);
          std::string_view userInfo = authority.substr(0, at);
          url.hasUser = true;
          std::string_view name = userInfo;
          if (size_t colon = userInfo.find(':');
              colon != std::string_view::npos) {
            name = userInfo.substr(0, colon);
            url.hasPassword = true;
            if (!percentDecode(userInfo.substr(colon + 1), url.password)) {
              return std::nullopt;
            }
          }
          if (!percentDecode(name, url.username)) return std::nullopt;
        }
        if (host.find('%') != std::string_view::npos) return std::nullopt;
        url.host.assign(host);
      }
      if (!percentDecode(rest, url.path)) return std::nullopt;
    }
  }

  if (hasFragment && !percentDecode(fragment, url.fragment)) {
    return std::nullopt;
  }
  return url;
}

std::string SerializeURL(const URL& url) {
  std::string out;
  out.reserve(url.scheme.size() + url.opaque.size() + url.username.size() +
              url.host.size() + url.path.size() * 3 / 2 + url.rawQuery.size() +
              url.fragment.size() + 8);
  if (!url.scheme.empty()) {
    out.append(url.scheme);
    out.push_back(':');
  }
  if (!url.opaque.empty()) {
    out.append(url.opaque);
  } else {
    const bool writesAuthority =
        !url.scheme.empty() || !url.host.empty() || url.hasUser;
    if (writesAuthority) {
      out.append("//");
      if (url.hasUser) {
        appendEscaped(out, url.username, Component::UserInfo);
        if (url.hasPassword) {
          out.push_back(':');
          appendEscaped(out, url.password, Component::UserInfo);
        }
        out.push_back('@');
      }
      out.append(url.host);
      // Without a separating '/' the path would run into the authority.
      if (!url.path.empty() && url.path[0] != '/') out.push_back('/');
    } else if (url.path.starts_with("//")) {
      // A bare path that starts with "//" would read back as an authority
      // (and browsers take even "///x" as a link to host x). "/." in front
      // names the same path.
      out.append("/.");
    } else if (std::string_view(url.path)
                   .substr(0, url.path.find('/'))
                   .find(':') != std::string_view::npos) {
      // A colon in the first segment would read back as a scheme, turning
      // e.g. the relative path "javascript:alert(1)" into a script URL.
      out.append("./");
    }
    appendEscaped(out, url.path, Component::Path);
  }
  if (!url.rawQuery.empty()) {
    out.push_back('?');
    out.append(url.rawQuery);
  }
  if (!url.fragment.empty()) {
    out.push_back('#');
    appendEscaped(out, url.fragment, Component::Fragment);
  }
  return out;
}

}  // namespace sanitizer
