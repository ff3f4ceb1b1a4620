// The sanitizer's URL parser and serialiser.
#include "sanitizer/url.h"
#include "sanitizer/normalised_url.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using sanitizer::IsNormalisedURL;
using sanitizer::ParseURL;
using sanitizer::SerializeURL;
using sanitizer::URL;
using sanitizer::URLSummary;

// Every part of a parse result on one line; "error" for a parse error.
std::string describe(std::string_view text) {
  std::optional<URL> url = ParseURL(text);
  if (!url) return "error";
  std::string out = "scheme=" + url->scheme + " opaque=" + url->opaque;
  if (url->hasUser) out += " user=" + url->username;
  if (url->hasPassword) out += " password=" + url->password;
  out += " host=" + url->host + " path=" + url->path +
         " query=" + url->rawQuery + " fragment=" + url->fragment;
  return out;
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(UrlParse, SplitsIntoParts) {
  const std::vector<Case> cases = {
      {"http://example.com/a/b?x=1#frag",
       "scheme=http opaque= host=example.com path=/a/b query=x=1 "
       "fragment=frag"},
      // Scheme lower-cased, host kept as written.
      {"HTTP://Example.COM/",
       "scheme=http opaque= host=Example.COM path=/ query= fragment="},
      {"*", "scheme= opaque= host= path=* query= fragment="},
      {"*#x", "scheme= opaque= host= path=* query= fragment=x"},
      // Scheme bytes: letters first, then letters, digits, + - .
      {"a1+-.:x", "scheme=a1+-. opaque=x host= path= query= fragment="},
      {"1abc:def", "scheme= opaque= host= path=1abc:def query= fragment="},
      {"+a:b", "scheme= opaque= host= path=+a:b query= fragment="},
      {"ab cd:x", "scheme= opaque= host= path=ab cd:x query= fragment="},
      {"x/y:z", "scheme= opaque= host= path=x/y:z query= fragment="},
      {"nocolon", "scheme= opaque= host= path=nocolon query= fragment="},
      // Opaque part, byte for byte, query cut off first.
      {"mailto:user@example.com",
       "scheme=mailto opaque=user@example.com host= path= query= fragment="},
      {"mailto:a%zz?subject=hi",
       "scheme=mailto opaque=a%zz host= path= query=subject=hi fragment="},
      {"a:b/c", "scheme=a opaque=b/c host= path= query= fragment="},
      {"http:", "scheme=http opaque= host= path= query= fragment="},
      // Authority.
      {"//host/path", "scheme= opaque= host=host path=/path query= fragment="},
      {"//h?x", "scheme= opaque= host=h path= query=x fragment="},
      {"///path", "scheme= opaque= host= path=///path query= fragment="},
      {"http:///path", "scheme=http opaque= host= path=/path query= fragment="},
      {"http://user:pa%20ss@host:80/p",
       "scheme=http opaque= user=user password=pa ss host=host:80 path=/p "
       "query= fragment="},
      {"//a@b@host/", "scheme= opaque= user=a@b host=host path=/ query= "
                      "fragment="},
      {"//u:p:q@h", "scheme= opaque= user=u password=p:q host=h path= query= "
                    "fragment="},
      {"//user@host", "scheme= opaque= user=user host=host path= query= "
                      "fragment="},
      {"//ho%20st/", "error"},
      {"//u%zz@h/", "error"},
      {"//u:%4@h/", "error"},
      // Path and fragment are percent-decoded; the query is not.
      {"/%7e%7E/a+b", "scheme= opaque= host= path=/~~/a+b query= fragment="},
      {"/a%2", "error"},
      {"/a%zz", "error"},
      {"/p?q=%zz", "scheme= opaque= host= path=/p query=q=%zz fragment="},
      {"#%41", "scheme= opaque= host= path= query= fragment=A"},
      {"#%4", "error"},
      {"/a#b#c?d", "scheme= opaque= host= path=/a query= fragment=b#c?d"},
      {"?q", "scheme= opaque= host= path= query=q fragment="},
      {":foo", "error"},
      {"", "scheme= opaque= host= path= query= fragment="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.input), c.expected) << c.input;
  }
}

std::string roundTrip(std::string_view text) {
  std::optional<URL> url = ParseURL(text);
  return url ? SerializeURL(*url) : "error";
}

TEST(UrlSerialize, NormalisedForm) {
  const std::vector<Case> cases = {
      {"http://example.com/a/b?x=1#frag", "http://example.com/a/b?x=1#frag"},
      {"HTTPS://Example.COM", "https://Example.COM"},
      {"http:", "http://"},
      {"http:?q", "http://?q"},
      {"http:///p", "http:///p"},
      {"mailto:user@example.com", "mailto:user@example.com"},
      {"//h", "//h"},
      {"?q", "?q"},
      {"", ""},
      {"/p?", "/p"},
      {"/p#", "/p"},
      {"/p?#", "/p"},
      // Paths: unreserved and reserved bytes except '?' stay.
      {"/%7Efoo", "/~foo"},
      {"/a(b)", "/a%28b%29"},
      {"/a!*'\"<>", "/a%21%2A%27%22%3C%3E"},
      {"/$&+,/:;=@", "/$&+,/:;=@"},
      {"/a%3Fb", "/a%3Fb"},
      {"/a%23b", "/a%23b"},
      {"/%25", "/%25"},
      {"/a%5Cb", "/a%5Cb"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"*", "%2A"},
      {"a+b", "a+b"},
      {"a/b:c", "a/b:c"},
      // Query kept byte for byte.
      {"/p?x=%zz&y=<\xC3\xA9", "/p?x=%zz&y=<\xC3\xA9"},
      // Fragments escape no reserved byte, but a second '#'.
      {"/p#a?b/c:d@e$&+,;=", "/p#a?b/c:d@e$&+,;="},
      {"/p#a%23b", "/p#a%23b"},
      {"#caf\xC3\xA9", "#caf%C3%A9"},
      // User information escapes '@', '/', ':' and '?'.
      {"//user:p%40ss@host/x", "//user:p%40ss@host/x"},
      {"http://us%2Fer:pa%3Ass@h/", "http://us%2Fer:pa%3Ass@h/"},
      {"//a$&+,;=b@h", "//a$&+,;=b@h"},
      {"//a%23b@h/", "//a%23b@h/"},
      {"//u@/p", "//u@/p"},
      {"//:@h", "//:@h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundTrip(c.input), c.expected) << c.input;
  }
}

TEST(UrlSerialize, SlashBetweenHostAndRelativePath) {
  URL url;
  url.host = "h";
  url.path = "x";
  EXPECT_EQ(SerializeURL(url), "//h/x");
  url.scheme = "http";
  EXPECT_EQ(SerializeURL(url), "http://h/x");
  // Also without a host: the path must not run into the authority.
  url.host.clear();
  EXPECT_EQ(SerializeURL(url), "http:///x");
}

// A relative path whose first segment holds a colon would read back as a
// scheme: "javascript%3Aalert(1)" must not become a script URL.
TEST(UrlSerialize, ColonInFirstSegmentIsNotAScheme) {
  const std::vector<Case> cases = {
      {"javascript%3Aalert(1)", "./javascript:alert%281%29"},
      {"a%3Ab/c", "./a:b/c"},
      {"1abc:def", "./1abc:def"},
      {"ab%20cd:x", "./ab%20cd:x"},
  };
  for (const Case& c : cases) {
    const std::string written = roundTrip(c.input);
    EXPECT_EQ(written, c.expected) << c.input;
    std::optional<URL> again = ParseURL(written);
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(again->scheme, "") << written;
    EXPECT_EQ(again->host, "") << written;
  }
}

// User information must escape '?', or the authority would end early and
// another host would appear.
TEST(UrlSerialize, QuestionMarkInUserInfo) {
  const std::vector<Case> cases = {
      {"http://a%3Fb@h/", "http://a%3Fb@h/"},
      {"http://u:a%3Fb@h/", "http://u:a%3Fb@h/"},
  };
  for (const Case& c : cases) {
    const std::string written = roundTrip(c.input);
    EXPECT_EQ(written, c.expected) << c.input;
    std::optional<URL> again = ParseURL(written);
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(again->host, "h") << written;
    EXPECT_EQ(again->rawQuery, "") << written;
  }
}

// A bare path starting with "//" would read back as an authority (and
// browsers take "///x" as a link to host x too); "/." keeps it a path.
TEST(UrlSerialize, DoubleSlashPathIsNotAnAuthority) {
  const std::vector<Case> cases = {
      {"/%2F%2Fevil.com/x", "/.///evil.com/x"},
      {"/%2Fevil.com", "/.//evil.com"},
      {"///evil.com", "/.///evil.com"},
      {"/.//x", "/.//x"},
  };
  for (const Case& c : cases) {
    const std::string written = roundTrip(c.input);
    EXPECT_EQ(written, c.expected) << c.input;
    std::optional<URL> again = ParseURL(written);
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(again->host, "") << written;
    EXPECT_FALSE(again->hasUser) << written;
    EXPECT_EQ(SerializeURL(*again), written) << written;
  }
}

// Whatever parses is written so that reading it back gives the same parts
// (the path at most with the "./" or "/." guard in front), and writing that
// again gives the same text.
TEST(UrlSerialize, ReadsBackToTheSameParts) {
  const std::vector<std::string> pieces = {
      "a", "h",   "1",   ":",   "/",   "?",   "#",   "@",   "%",
      "2", "F",   "3",   "A",   "*",   "+",   ".",   "-",   "\xC3\xA9",
      "\\", "%3A", "%2F", "%3F", "%40", "%23", "//",  "x:"};
  std::mt19937 random(1);
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    for (unsigned n = random() % 10; n > 0; --n) {
      text += pieces[random() % pieces.size()];
    }
    std::optional<URL> url = ParseURL(text);
    if (!url) continue;
    const std::string written = SerializeURL(*url);
    std::optional<URL> again = ParseURL(written);
    ASSERT_TRUE(again) << text << " -> " << written;
    EXPECT_EQ(again->scheme, url->scheme) << text << " -> " << written;
    EXPECT_EQ(again->opaque, url->opaque) << text << " -> " << written;
    EXPECT_EQ(again->hasUser, url->hasUser) << text << " -> " << written;
    EXPECT_EQ(again->username, url->username) << text << " -> " << written;
    EXPECT_EQ(again->hasPassword, url->hasPassword) << text << " -> " << written;
    EXPECT_EQ(again->password, url->password) << text << " -> " << written;
    EXPECT_EQ(again->host, url->host) << text << " -> " << written;
    EXPECT_EQ(again->rawQuery, url->rawQuery) << text << " -> " << written;
    EXPECT_EQ(again->fragment, url->fragment) << text << " -> " << written;
    EXPECT_TRUE(again->path == url->path || again->path == "./" + url->path ||
                again->path == "/." + url->path)
        << text << " -> " << written;
    EXPECT_EQ(SerializeURL(*again), written) << text;
  }
}

// The quick test of a URL that is its own normalised form: where it says
// so, the full parse and serialisation give the same bytes, scheme and
// host; where it cannot tell, it says nothing.
struct QuickCase {
  std::string input;
  bool quick;  // IsNormalisedURL answers true
};

// An empty string when IsNormalisedURL's answer agrees with the full path,
// else what differs.
std::string quickDisagreement(std::string_view text) {
  URLSummary summary;
  if (!IsNormalisedURL(text, summary)) return "";
  std::optional<URL> url = ParseURL(text);
  if (!url) return "quick accepts what does not parse";
  if (SerializeURL(*url) != text) return "written as " + SerializeURL(*url);
  if (summary.scheme != url->scheme) {
    return "scheme " + std::string(summary.scheme) + " for " + url->scheme;
  }
  if (summary.namesHost != !url->host.empty()) return "host " + url->host;
  return "";
}

TEST(UrlQuick, AgreesWithParseAndSerialize) {
  const std::vector<QuickCase> cases = {
      // Links as they mostly are.
      {"https://example.com/a/b_c-d.e~f?x=1&y=%zz#top", true},
      {"http://example.com", true},
      {"http://", true},
      {"http:///p", true},
      {"mailto:someone@example.com", true},
      {"mailto:a%zz b", true},
      {"/relative/path", true},
      {"relative", true},
      {"a/b:c", true},
      {"//host/p", true},
      {"?q", true},
      {"#frag", true},
      {"", true},
      {"/$&+,/:;=@", true},
      {"/p#a?b/c:d@e$&+,;=", true},
      // Percent signs: an upper-case escape of a byte the part escapes
      // stays; one of a byte it keeps, or in lower case, is rewritten; a
      // broken one does not parse.
      {"/a%20b", true},
      {"/caf%C3%A9#%C3%A9", true},
      {"/%25", true},
      {"/a%3Fb", true},
      {"/%7E", false},
      {"/a%2Fb", false},
      {"/a%3Ab", false},
      {"/a%c3%a9", false},
      {"/a%2", false},
      {"/a%zz", false},
      {"#%41", false},
      {"#a%23b", true},
      {"//ho%20st/", false},
      // Upper case: a scheme is lower-cased; a host and a path are not.
      {"HTTP://example.com/", false},
      {"Http:x", false},
      {"http://Example.COM/Path", true},
      {"README.md", true},
      // User information is decoded and escaped again.
      {"http://user@host/", false},
      {"http://user:pass@host/", false},
      {"//u@h", false},
      // Hosts are written as they stand, IPv6-looking ones too.
      {"http://[::1]:8080/x", true},
      {"http://[fe80::1%25eth0]/", false},
      {"//[::1]", true},
      // Backslashes and control bytes: kept in a host, an opaque part and a
      // query, escaped in a path and a fragment.
      {"http://a\\b/", true},
      {"/a\\b", false},
      {"http://h/?a\\b", true},
      {"#a\\b", false},
      {"http://h\x01/", true},
      {"/a\x01", false},
      {"/a\x7f", false},
      {"mailto:a\x01", true},
      // Empty parts that the serialiser drops or fills in.
      {"/p?", false},
      {"/p#", false},
      {"?", false},
      {"#", false},
      {"http:", false},
      {"http:?q", false},
      {"//", false},
      {"//?q", false},
      {"http:/p", false},
      {"///p", false},
      {"/.//x", true},
      // '#' and '?' in their places: the first '#' starts the fragment, a
      // second one is escaped; a '?' in the fragment stays.
      {"/p?q#f", true},
      {"/p#f?q", true},
      {"/p#f#g", false},
      {"/p?a?b", true},
      {"http://h?q", true},
      {"http://h#f", true},
      // Colons: a parse error first, a scheme after letters, "./" before
      // a colon in a bare path's first segment.
      {":x", false},
      {"1abc:def", false},
      {"a_b:c", false},
      {"a/b_c:d", true},
      {"a1+-.:x", true},
      // The path "*" is escaped.
      {"*", false},
      {"/a*b", false},
      {"/a(b)", false},
      // Non-ASCII: kept in a host, an opaque part and a query, escaped in
      // a path and a fragment.
      {"http://b\xC3\xBC" "cher.example/", true},
      {"/caf\xC3\xA9", false},
      {"#caf\xC3\xA9", false},
      {"http://h/?caf\xC3\xA9", true},
      {"mailto:caf\xC3\xA9@h", true},
  };
  for (const QuickCase& c : cases) {
    URLSummary summary;
    EXPECT_EQ(IsNormalisedURL(c.input, summary), c.quick) << c.input;
    EXPECT_EQ(quickDisagreement(c.input), "") << c.input;
  }
}

TEST(UrlQuick, SchemeAndHost) {
  struct Case {
    const char* input;
    const char* scheme;
    bool namesHost;
  };
  const Case cases[] = {
      {"https://h/x", "https", true},
      {"http:///x", "http", false},
      {"//h", "", true},
      {"mailto:a@h", "mailto", false},
  };
  for (const Case& c : cases) {
    URLSummary summary;
    ASSERT_TRUE(IsNormalisedURL(c.input, summary)) << c.input;
    EXPECT_EQ(summary.scheme, c.scheme) << c.input;
    EXPECT_EQ(summary.namesHost, c.namesHost) << c.input;
  }
}

// Random texts from the bytes that steer the parse: wherever the quick
// test answers, the full path agrees.
TEST(UrlQuick, AgreesOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "a", "h",   "1",   ":",   "/",   "?",   "#",   "@",   "%",   "2",
      "F", "3",   "A",   "*",   "+",   ".",   "-",   "\xC3\xA9", "\\",
      "%3A", "%2F", "%3F", "%40", "%23", "%7e", "%C3", "//",  "x:", "http:",
      "[", "]",   "\x01", " ",  "~",   "(",   "=",   "&",   "%25"};
  std::mt19937 random(2);
  int quick = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    for (unsigned n = random() % 10; n > 0; --n) {
      text += pieces[random() % pieces.size()];
    }
    URLSummary summary;
    if (IsNormalisedURL(text, summary)) ++quick;
    ASSERT_EQ(quickDisagreement(text), "") << text;
  }
  // The draw reaches the quick answer often enough to mean something.
  EXPECT_GT(quick, 10000);
}

}  // namespace

