// Inline and reference links, images and footnote references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "tests/unit/trace_renderer.h"

namespace {

using markdown_test::trace;

constexpr int kDriver = 0x4df;
constexpr int kFootnotes = kDriver | markdown::ExtFootnotes;

// Definitions appended to every input of the reference cases; they leave
// nothing in the output.
constexpr const char* kDefinitions =
    "\n\n[foo]: /url \"T\"\n[my link]: /u\n[b]: /b\n[r]: /r\n"
    "[bs]: \\\n[esc]: /a\\_b\n";

struct Case {
  const char* input;
  int flags;
  const char* expected;
};

void expectAll(const std::vector<Case>& cases, const char* suffix = "") {
  for (const Case& c : cases) {
    EXPECT_EQ(trace(std::string(c.input) + suffix, c.flags), c.expected)
        << "input: " << c.input << " flags: " << c.flags;
  }
}

TEST(InlineLink, InlineForm) {
  expectAll({
      {"[a](x.html)", kDriver, "[p:[a:x.html::a]]"},
      {"[a](<x.html>)", kDriver, "[p:[a:x.html::a]]"},
      {"[a]( x.html  \"T\" )", kDriver, "[p:[a:x.html:T:a]]"},
      {"[a](x.html 'it's')", kDriver, "[p:[a:x.html:it's:a]]"},
      {"[a](x.html 'T\")", kDriver, "[p:[a:x.html:T:a]]"},
      {"[a](x.html \"\")", kDriver, "[p:[a:x.html::a]]"},
      // The first ')' ends the link, also inside a title.
      {"[a](x.html \"T)\")", kDriver, "[p:[a:x.html \"T::a]\")]"},
      {"[a](x.html \"T)", kDriver, "[p:[a:x.html \"T::a]]"},
      {"[a](x.html 'T' z)", kDriver, "[p:[a:x.html 'T' z::a]]"},
      {"[a](it's.html)", kDriver, "[p:[a:it's.html::a]]"},
      {"[a](x\\)y)", kDriver, "[p:[a:x)y::a]]"},
      {"[a](x\\\\y)", kDriver, "[p:[a:x\\y::a]]"},
      // White space and line breaks between text and destination.
      {"[a] (x.html)", kDriver, "[p:[a:x.html::a]]"},
      {"[a]\n(x.html)", kDriver, "[p:[a:x.html::a]]"},
      // A link needs text and a destination.
      {"[a]()", kDriver, "[p:[a]()]"},
      {"[a](<>)", kDriver, "[p:[a](<>)]"},
      {"[a](\\ )", kDriver, "[p:[a](\\ )]"},
      {"[](x.html)", kDriver, "[p:[](x.html)]"},
      {"[` `](x.html)", kDriver, "[p:[](x.html)]"},
      // Unclosed parts.
      {"[a](x", kDriver, "[p:[a](x]"},
      {"[a](x \"T", kDriver, "[p:[a](x \"T]"},
      {"[a", kDriver, "[p:[a]"},
  });
}

TEST(InlineLink, TitleClosedRightAfterItsQuoteIsEmpty) {
  expectAll({
      {"[a](x \")", kDriver, "[p:[a:x::a]]"},
      {"[a](x ')y)", kDriver, "[p:[a:x::a]y)]"},
      {"![a](x.png \")", kDriver, "[p:[img:x.png::a]]"},
  });
}

TEST(InlineLink, LinkText) {
  expectAll({
      {"[a *b*](x.html)", kDriver, "[p:[a:x.html::a [em:b]]]"},
      {"[a \\] b](x.html)", kDriver, "[p:[a:x.html::a ] b]]"},
      {"[a [b](y.html) c](x.html)", kDriver,
       "[p:[a:x.html::a [a:y.html::b] c]]"},
      // No bare URL inside link text, and linking again after it.
      {"[see http://h](y.html) http://h", kDriver,
       "[p:[a:y.html::see http://h] [autolink1:http://h]]"},
      {"[a [b](y.html) c](x.html) http://h", kDriver,
       "[p:[a:x.html::a [a:y.html::b] c] [autolink1:http://h]]"},
  });
}

TEST(InlineLink, ReferenceForms) {
  expectAll(
      {
          {"[Foo][]", kDriver, "[p:[a:/url:T:Foo]]"},
          {"[FOO].", kDriver, "[p:[a:/url:T:FOO].]"},
          {"[x][Foo]", kDriver, "[p:[a:/url:T:x]]"},
          {"[x] [Foo]", kDriver, "[p:[a:/url:T:x]]"},
          {"[x][nope]", kDriver, "[p:[x][nope]]"},
          {"[nope]", kDriver, "[p:[nope]]"},
          {"[foo][b", kDriver, "[p:[foo][b]"},
          {"[a] [r]", kDriver, "[p:[a:/r::a]]"},
          // "[^" after the text is no explicit id.
          {"[foo] [^b]", kDriver, "[p:[a:/url:T:foo] [^b]]"},
          // Link texts across lines name the reference with spaces.
          {"[my\nlink][]", kDriver, "[p:[a:/u::my[br]link]]"},
          {"[my \nlink][]", kDriver, "[p:[a:/u::my[br]link]]"},
          {"[my\nlink]", kDriver, "[p:[a:/u::my[br]link]]"},
          // A '[' right after '[' is text inside link text only.
          {"[[b]]", kDriver, "[p:[[a:/b::b]]]"},
          {"[a [[b]] c](x.html)", kDriver, "[p:[a:x.html::a [[b]] c]]"},
          // Stored destinations are unescaped too; one that unescapes to
          // nothing makes no link.
          {"[x][esc]", kDriver, "[p:[a:/a_b::x]]"},
          {"[x][bs]", kDriver, "[p:[x][bs]]"},
      },
      kDefinitions);
}

TEST(InlineLink, LongIds) {
  const std::string k(70, 'k');
  std::string kelvins;  // KELVIN SIGN, whose key is a plain 'k'
  for (int i = 0; i < 70; ++i) kelvins += "\xE2\x84\xAA";
  const std::string definitions =
      "\n\n[" + k + "]: /long\n[my long link " + k + "]: /l\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[" + k + "].", "[p:[a:/long::" + k + "].]"},
      {"[x][" + k + "]", "[p:[a:/long::x]]"},
      {"[" + kelvins + "]", "[p:[a:/long::" + kelvins + "]]"},
      {"[my long\nlink " + k + "]", "[p:[a:/l::my long[br]link " + k + "]]"},
      {"[" + std::string(70, 'j') + "]", "[p:[" + std::string(70, 'j') + "]]"},
      {"[x][" + std::string(70, 'j') + "]",
       "[p:[x][" + std::string(70, 'j') + "]]"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(trace(input + definitions, kDriver), expected) << input;
  }
}

TEST(InlineLink, Images) {
  expectAll(
      {
          {"![](x.png)", kDriver, "[p:[img:x.png::]]"},
          {"![a *b*](x.png)", kDriver, "[p:[img:x.png::a *b*]]"},
          {"text ![a](x.png)", kDriver, "[p:text [img:x.png::a]]"},
          {"!![a](x.png \"T\")", kDriver, "[p:![img:x.png:T:a]]"},
          {"![a][foo]", kDriver, "[p:[img:/url:T:a]]"},
          {"![foo]", kDriver, "[p:[img:/url:T:foo]]"},
          {"![a]()", kDriver, "[p:![a]()]"},
      },
      kDefinitions);
}

TEST(InlineLink, FootnoteReferences) {
  expectAll({
      {"a[^n] b\n\n[^n]: note", kFootnotes,
       "[p:a[fnref:n:1] b][footnotes:[fnitem4:n:note[br]]]"},
      {"a[^n] [^n]\n\n[^n]: note", kFootnotes,
       "[p:a[fnref:n:1] [fnref:n:2]][footnotes:[fnitem4:n:note[br]]"
       "[fnitem0:n:note[br]]]"},
      {"a[^missing]", kFootnotes, "[p:a[^missing]]"},
      {"x^[an *inline* note]", kFootnotes,
       "[p:x[fnref:an-inline-note:1]][footnotes:"
       "[fnitem4:an-inline-note:an [em:inline] note]]"},
      {"^[a very long inline footnote]", kFootnotes,
       "[p:[fnref:a-very-long-inli:1]][footnotes:"
       "[fnitem4:a-very-long-inli:a very long inline footnote]]"},
      {"^[]", kFootnotes, "[p:[fnref:footnote-1:1]][footnotes:[fnitem4:footnote-1:]]"},
      // Inside link text a "[^" stays text, an inline footnote does not.
      {"[a [^n] c](x.html)\n\n[^n]: note", kFootnotes,
       "[p:[a:x.html::a [^n] c]]"},
      {"[a ^[n] c](x.html)", kFootnotes,
       "[p:[a:x.html::a [fnref:n:1] c]][footnotes:[fnitem4:n:n]]"},
      // A link refused for its empty destination still numbers the inline
      // footnotes in its text.
      {"[a ^[n]]()", kFootnotes,
       "[p:[a [fnref:n:2]]()][footnotes:[fnitem4:n:n][fnitem0:n:n]]"},
      // Without the extension these are shortcut references.
      {"[^1]", kDriver, "[p:[^1]]"},
      {"^[foo]", kDriver, "[p:^[foo]]"},
  });
  EXPECT_EQ(trace(std::string("^[foo]") + kDefinitions, kDriver),
            "[p:^[a:/url:T:foo]]");
}

TEST(InlineLink, UnmatchedAndSharedBracketsStayText) {
  std::string open, shared;
  for (int i = 0; i < 300; ++i) {
    open += "[a ";
    shared += "\\\\[";
  }
  EXPECT_EQ(trace(open, kDriver), "[p:" + open.substr(0, open.size() - 1) + "]");
  // Every '[' after a backslash closes on the same ']'; none is a link.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\\[";
  EXPECT_EQ(trace(shared + "]()", kDriver), "[p:" + text + "]()]");
  EXPECT_EQ(trace(shared + "][nope]", kDriver), "[p:" + text + "][nope]]");
}

}  // namespace
