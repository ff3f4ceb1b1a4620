/*
 * Checks the tokenizer by writing its token stream back out as readable text and comparing that
 * with the expected string. Most tests pass rows to expectTokens, which runs dump on each input;
 * dump calls next() and then reads token() until the end of the input. Where such a dump would
 * hide the point, as with the state after the end, the moment text is decoded or the source of a
 * tag, a test drives a Tokenizer by hand. The accessors describe the token that the latest next()
 * call found, so next() has to come first.
 */
#include "sanitizer/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sanitizer {
namespace {

// Writes each token in a form that shows its kind and its boundaries:
// text as {text}, tags and their attributes as markup with every value
// double-quoted (raw), comments and doctypes as markup around their data.
std::string dump(std::string_view input) {
  Tokenizer tokenizer(input);
  std::string out;
  // Shared by start and self-closing tags, which differ only in how they close. Values are not
  // escaped, so a value c"d shows up as b="c"d" in the expected strings.
  const auto tag = [&](const Token& t, std::string_view close) {
    out += '<';
    out += t.data;
    for (const Attribute& a : t.attributes) {
      out += ' ' + a.key + "=\"" + a.value + '"';
    }
    out += close;
  };
  // The only way out is the return at EndOfInput, so every input has to reach that token for a
  // test to finish.
  while (true) {
    const TokenType type = tokenizer.next();
    const Token& t = tokenizer.token();
    switch (type) {
      case TokenType::EndOfInput:
        return out;
      case TokenType::Text:
        out += '{' + t.data + '}';
        break;
      case TokenType::StartTag:
        tag(t, ">");
        break;
      case TokenType::SelfClosingTag:
        tag(t, "/>");
        break;
      case TokenType::EndTag:
        out += "</" + t.data + '>';
        // End tags must deliver no attributes. The marker appears in no expected string, so any
        // that slip through fail the row.
        if (!t.attributes.empty()) out += "(with attributes!)";
        break;
      case TokenType::Comment:
        // The closing marks are written even if the input had none, so an unfinished comment dumps
        // just like a finished one.
        out += "<!--" + t.data + "-->";
        break;
      case TokenType::Doctype:
        out += "<!DOCTYPE " + t.data + '>';
        break;
    }
  }
}

// Views rather than C strings, so that a row can hold a NUL byte. Such rows give the length
// explicitly, because building a view from a plain literal stops at the first NUL.
struct Case {
  std::string_view input;
  std::string_view expected;
};

void expectTokens(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(dump(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(TokenizerStream, TokensInInputOrderThenEndOfInput) {
  expectTokens({
      {"", ""},
      {"plain", "{plain}"},
      {"a<b>c</b>d", "{a}<b>{c}</b>{d}"},
      {"<!DOCTYPE html><p>x<!--c--></p>", "<!DOCTYPE html><p>{x}<!--c--></p>"},
      {"<br/>\n", "<br/>{\n}"},
  });

  Tokenizer tokenizer("<p>x");
  EXPECT_EQ(tokenizer.next(), TokenType::StartTag);
  EXPECT_EQ(tokenizer.next(), TokenType::Text);
  // The end is sticky: further calls repeat it, and the token must be emptied rather than keep the
  // "x" of the text before it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tokenizer.next(), TokenType::EndOfInput);
    EXPECT_EQ(tokenizer.token().type, TokenType::EndOfInput);
    EXPECT_EQ(tokenizer.token().data, "");
  }
}

TEST(TokenizerNames, OnlyAsciiCapitalsAreLowered) {
  // The two bytes of a capital E with acute pass unchanged while the ASCII X beside them is
  // lowered. A NUL inside a name becomes U+FFFD. Literals are split after \xBD where a hex digit
  // such as b follows, since the escape would otherwise absorb it.
  expectTokens({
      {"<DiV ClAsS=x>", "<div class=\"x\">"},
      {"</DIV>", "</div>"},
      {"<A\xC3\x89 \xC3\x89X=1>", "<a\xC3\x89 \xC3\x89x=\"1\">"},
      {"<a<b>", "<a<b>"},
      {std::string_view("<a\0b c\0=1>", 10),
       "<a\xEF\xBF\xBD" "b c\xEF\xBF\xBD=\"1\">"},
      // Names of every length class: short, lowered at once, and long.
      {"<SPAN ONCLICK=x ID=y>", "<span onclick=\"x\" id=\"y\">"},
      {std::string_view("<Abcd\0EF ONMOUSE\0OVER=1>", 24),
       "<abcd\xEF\xBF\xBD" "ef onmouse\xEF\xBF\xBD" "over=\"1\">"},
      {"<ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF X=1>",
       "<abcdefghijklmnopqrstuvwxyzabcdef x=\"1\">"},
      {std::string_view("<ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG\0H>", 37),
       "<abcdefghijklmnopqrstuvwxyzabcdefg\xEF\xBF\xBD" "h>"},
  });
}

// A name as it stands in a tag is a raw-text element's exactly when its
// lower-cased form is.
TEST(TokenizerNames, RawTextNamesInAnyCase) {
  // Mixes real raw-text names with near misses: one letter too many (styles, iframes), one too few
  // (scrip, xm), and the empty name.
  for (const std::string_view name :
       {"style", "STYLE", "StYlE", "xmp", "XMP", "plaintext", "PlainText",
        "TextArea", "noscript", "NOFRAMES", "b", "", "styles", "scrip",
        "xm", "iframes", "Title", "SCRIPT", "noembeD"}) {
    // Lowered by hand, adding 32 to ASCII capitals, so the comparison does not lean on the
    // tokenizer's own lowering.
    std::string lowered;
    for (const char c : name) {
      lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    EXPECT_EQ(isRawTextElement(lowered), isRawTextElementInAnyCase(name))
        << name;
  }
  // The loop only shows that the two functions agree, which they would also do if both were wrong;
  // these two lines pin the actual answers.
  EXPECT_TRUE(isRawTextElementInAnyCase("ScRiPt"));
  EXPECT_FALSE(isRawTextElementInAnyCase("Scripts"));
}

TEST(TokenizerAttributes, SourceOrderRepetitionsAndSelfClosing) {
  // Repeated attributes are all kept, in source order, even when lowering makes their names equal.
  // An '=' where a name should start becomes part of the name. A slash closes the tag only
  // directly before '>', so "<br / >" is an ordinary start tag, and in an unquoted value such as
  // x/ the slash belongs to the value.
  expectTokens({
      {"<a x=1 X=2 x=3>", "<a x=\"1\" x=\"2\" x=\"3\">"},
      {"<a b>", "<a b=\"\">"},
      {"<a b c=>", "<a b=\"\" c=\"\">"},
      {"<a b = \"c\" >", "<a b=\"c\">"},
      {"<a b='c\"d'>", "<a b=\"c\"d\">"},
      {"<a b=\"c\"d=e>", "<a b=\"c\" d=\"e\">"},
      {"<a b=c\"d'e<f>", "<a b=\"c\"d'e<f\">"},
      {"<a =b>", "<a =b=\"\">"},
      {"<a \"x\"=y>", "<a \"x\"=\"y\">"},
      {"<a\tb\nc\fd\re>", "<a b=\"\" c=\"\" d=\"\" e=\"\">"},
      // Self-closing: the closing '>' right after a '/'.
      {"<br/>", "<br/>"},
      {"<br />", "<br/>"},
      {"<br / >", "<br>"},
      {"<br/ x>", "<br x=\"\">"},
      {"<img src=\"a\"/>", "<img src=\"a\"/>"},
      {"<a b/>", "<a b=\"\"/>"},
      {"<a href=x/>", "<a href=\"x/\"/>"},
      // End tags read past their attributes and deliver none.
      {"</p class=\"x\" id=y>", "</p>"},
      {"</p/>", "</p>"},
      // A tag cut off by the end of the input is dropped.
      {"x<a href=\"y", "{x}"},
      {"x<a b='y>", "{x}"},
      {"x<a b", "{x}"},
      {"x<a", "{x}"},
      {"x<a/", "{x}"},
      {"x</a", "{x}"},
  });
}

TEST(TokenizerAttributes, ValuesFoldLineEndingsAndDecodeReferences) {
  // In a value, a reference without its semicolon stays literal when '=' or a letter or digit
  // follows, which keeps query strings such as ?x=1&amp=2 intact. Before a hyphen or space, or at
  // the end of the value, it is decoded. "&notin" stays whole: that name needs its semicolon, and
  // the shorter "not" is followed by a letter.
  expectTokens({
      {"<a b=\"x\r\ny\rz\n\">", "<a b=\"x\ny\nz\n\">"},
      {"<a b=\"&amp;&lt;&quot;&#39;\">", "<a b=\"&<\"'\">"},
      {"<a b=&amp>", "<a b=\"&\">"},
      {"<a b='&amp x'>", "<a b=\"& x\">"},
      {"<a b='&amp;x'>", "<a b=\"&x\">"},
      {"<a b='?x=1&amp=2'>", "<a b=\"?x=1&amp=2\">"},
      {"<a b='&ampx'>", "<a b=\"&ampx\">"},
      {"<a b='&amp1'>", "<a b=\"&amp1\">"},
      {"<a b='&notit;'>", "<a b=\"&notit;\">"},
      {"<a b='&not-'>", "<a b=\"\xC2\xAC-\">"},
      {"<a b='&notin;'>", "<a b=\"\xE2\x88\x89\">"},
      {"<a b='&notin'>", "<a b=\"&notin\">"},
      {"<a b='&unknown; & &;'>", "<a b=\"&unknown; & &;\">"},
      {"<a b='&#65;&#x42&#X43;&#0;'>", "<a b=\"ABC\xEF\xBF\xBD\">"},
      {"<a b=&lt;x>", "<a b=\"<x\">"},
      {std::string_view("<a b='x\0y'>", 11), "<a b=\"x\xEF\xBF\xBDy\">"},
  });
}

TEST(TokenizerText, LineEndingsAndNamedReferences) {
  // Text is more lenient than attribute values: the longest known name is taken whatever follows,
  // so "&notit;" gives the not sign and then "it;". Decoding runs once, so "&ampamp;" ends as
  // "&amp;" and is not decoded again. A CR LF pair folds to one line feed, but LF CR counts as two
  // line endings.
  expectTokens({
      {"a\r\nb\rc\n\rd", "{a\nb\nc\n\nd}"},
      {"&amp;&lt;&gt;&quot;&apos;", "{&<>\"'}"},
      {"&amp &ampx &amp=", "{& &x &=}"},
      {"&AMP; &Amp;", "{& &Amp;}"},
      {"&notit;", "{\xC2\xACit;}"},
      {"&notin;", "{\xE2\x88\x89}"},
      {"&ampamp;", "{&amp;}"},
      {"&deg;&nbsp;&ldquo;", "{\xC2\xB0\xC2\xA0\xE2\x80\x9C}"},
      {"&CounterClockwiseContourIntegral;", "{\xE2\x88\xB3}"},
      {"&foo; & &; &", "{&foo; & &; &}"},
      {"&&amp;", "{&&}"},
  });
}

TEST(TokenizerText, NumericReferences) {
  // Numbers 128 and 0x9F map to the euro sign and Y with diaeresis, as in windows-1252, while 0x81
  // and 0x8D have no such mapping and stay. Zero, surrogates and values above 0x10FFFF give
  // U+FFFD, and so does a number too long for an integer, which must not wrap round to a valid
  // one. A referenced CR is kept, unlike one typed in the input.
  expectTokens({
      {"&#65;&#x42;&#X43;&#68&#x45", "{ABCDE}"},
      {"&#x41x", "{Ax}"},
      {"&#128;&#x9F;", "{\xE2\x82\xAC\xC5\xB8}"},
      {"&#x81;&#x8D;", "{\xC2\x81\xC2\x8D}"},
      {"&#0;&#xD800;&#xDFFF;&#x110000;", "{\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD}"},
      {"&#99999999999999999999999;", "{\xEF\xBF\xBD}"},
      {"&#x10FFFF;", "{\xF4\x8F\xBF\xBF}"},
      {"&#xFFFF;&#1;&#13;&#x7F;", "{\xEF\xBF\xBF\x01\r\x7F}"},
      {"&#; &#x; &#xg; &#a", "{&#; &#x; &#xg; &#a}"},
  });
}

TEST(TokenizerText, BytesPassThrough) {
  // Invalid UTF-8 is not repaired, and a NUL stays a NUL here, although names, values, comments
  // and raw text turn it into U+FFFD.
  expectTokens({
      {"\xFF\xC3(\x80", "{\xFF\xC3(\x80}"},
      {std::string_view("a\0b", 3), std::string_view("{a\0b}", 5)},
  });
}

TEST(TokenizerText, LessThanThatOpensNoMarkup) {
  // A '<' before a digit, a space, '=', another '<' or the end of the input is plain text and
  // joins the text around it. In "<<b>" only the second one opens a tag.
  expectTokens({
      {"a<1 b", "{a<1 b}"},
      {"a < b", "{a < b}"},
      {"<", "{<}"},
      {"a<", "{a<}"},
      {"a</", "{a</}"},
      {"<<b>", "{<}<b>"},
      {"a<=b&lt;c", "{a<=b<c}"},
  });
}

TEST(TokenizerText, RawBytesUntilTheTokenIsAskedFor) {
  Tokenizer tokenizer("a&amp;b\r\nc<title>x&amp;</title>");
  ASSERT_EQ(TokenType::Text, tokenizer.next());
  // rawText() has to be read before token(): asking for the token decodes the text, and from then
  // on the raw view is empty.
  EXPECT_EQ("a&amp;b\r\nc", tokenizer.rawText());
  EXPECT_EQ("a&b\nc", tokenizer.token().data);
  EXPECT_EQ("", tokenizer.rawText());  // decoded now
  EXPECT_EQ("a&b\nc", tokenizer.token().data);
  ASSERT_EQ(TokenType::StartTag, tokenizer.next());
  EXPECT_EQ("", tokenizer.rawText());
  // A raw-text element's content comes decoded at once.
  ASSERT_EQ(TokenType::Text, tokenizer.next());
  EXPECT_EQ("", tokenizer.rawText());
  EXPECT_EQ("x&", tokenizer.token().data);
}

TEST(TokenizerNames, NameAndSourceOfTheLastTag) {
  struct Case {
    std::string_view input;
    TokenType type;
    std::string_view name, source;
    bool attributes;
  };
  const Case cases[] = {
      {"<p>", TokenType::StartTag, "p", "<p>", false},
      {"</code >", TokenType::EndTag, "code", "</code >", false},
      {"<DiV class=x>", TokenType::StartTag, "div", "<DiV class=x>", true},
      {"<br />", TokenType::SelfClosingTag, "br", "<br />", false},
      {"</A b=c>", TokenType::EndTag, "a", "</A b=c>", false},
      {std::string_view("<a\0b>", 5), TokenType::StartTag, "a\xEF\xBF\xBD" "b",
       std::string_view("<a\0b>", 5), false},
  };
  // The name is lowered and repaired, but the source is the exact bytes from '<' to '>'. An end
  // tag reports no attributes even when some were written.
  for (const Case& c : cases) {
    Tokenizer tokenizer(c.input);
    ASSERT_EQ(c.type, tokenizer.next()) << c.input;
    EXPECT_EQ(c.name, tokenizer.tagName()) << c.input;
    EXPECT_EQ(c.source, tokenizer.tagSource()) << c.input;
    EXPECT_EQ(c.attributes, tokenizer.hasAttributes()) << c.input;
    EXPECT_EQ(c.name, tokenizer.token().data) << c.input;
    EXPECT_EQ(c.name, tokenizer.tagName()) << c.input;  // after the copy too
  }
}

TEST(TokenizerRawText, ContentIsOneTextToken) {
  // Content runs to an end tag of the same name in any case, so "</styles>" does not end a style
  // element. References are decoded only in title and textarea, and plaintext never ends. Empty
  // content yields no token. A self-closing slash does not stop script content from being raw. The
  // last title row shows that the end tag's own attributes are read, so the '>' inside its quotes
  // does not close it.
  expectTokens({
      {"<script>a<b>c</b>&amp;</script>d", "<script>{a<b>c</b>&amp;}</script>{d}"},
      {"<style>p>a{}</STYLE>", "<style>{p>a{}}</style>"},
      {"<xmp><p>&amp;</xmp >", "<xmp>{<p>&amp;}</xmp>"},
      {"<iframe><b></iframe/>", "<iframe>{<b>}</iframe>"},
      {"<noembed><b></noembed>", "<noembed>{<b>}</noembed>"},
      {"<noframes><b></noframes>", "<noframes>{<b>}</noframes>"},
      {"<noscript><b></noscript>", "<noscript>{<b>}</noscript>"},
      {"<title><b>&amp;&notit;</title>", "<title>{<b>&\xC2\xACit;}</title>"},
      {"<TextArea>&lt;/textarea&gt;</textarea>", "<textarea>{</textarea>}</textarea>"},
      {"<plaintext><b></plaintext>&amp;", "<plaintext>{<b></plaintext>&amp;}"},
      {"<script/>x</script>y", "<script/>{x}</script>{y}"},
      {"<script></script>", "<script></script>"},
      {"<style>a</styles></style>", "<style>{a</styles>}</style>"},
      {"<title>a</title", "<title>{a</title}"},
      {"<style>a\r\nb\rc", "<style>{a\nb\nc}"},
      {std::string_view("<style>a\0b</style>", 18),
       "<style>{a\xEF\xBF\xBD" "b}</style>"},
      {std::string_view("<title>a\0b</title>", 18),
       "<title>{a\xEF\xBF\xBD" "b}</title>"},
      {"<title>a</title x=\"</title>\">b", "<title>{a}</title>{b}"},
      {"<p>a</p><script>", "<p>{a}</p><script>"},
  });
}

TEST(TokenizerRawText, ScriptEscapes) {
  // After "<!--", a nested "<script>" makes the next "</script>" close only the inner one, so the
  // second ends the element. Without the nested tag, or once "-->" has ended the escape, the first
  // one does. A longer name such as "scripts" does not count as nested, and "<!-->" both opens and
  // ends the escape.
  expectTokens({
      {"<script>x=\"</p>\"</script>", "<script>{x=\"</p>\"}</script>"},
      {"<script><!--</script>x", "<script>{<!--}</script>{x}"},
      {"<script><!-- a --></script>", "<script>{<!-- a -->}</script>"},
      {"<script><!--<script>x</script>y</script>z",
       "<script>{<!--<script>x</script>y}</script>{z}"},
      {"<script><!--<script>--></script>x", "<script>{<!--<script>-->}</script>{x}"},
      {"<script><!--<script>-></script></script>",
       "<script>{<!--<script>-></script>}</script>"},
      {"<script><!--<scripts></script>", "<script>{<!--<scripts>}</script>"},
      {"<script><!--<script></scriptx></script>",
       "<script>{<!--<script></scriptx></script>}"},
      {"<script><!-->x<script></script>", "<script>{<!-->x<script>}</script>"},
      {"<script><!-x<script></script>", "<script>{<!-x<script>}</script>"},
      {"<script><!--<SCRIPT\n></SCRIPT\t>x</script>",
       "<script>{<!--<SCRIPT\n></SCRIPT\t>x}</script>"},
  });
}

TEST(TokenizerComments, CommentsAndDoctypes) {
  // "--!>" closes a comment as "-->" does, and in "<!-->" the opening dashes serve for the close
  // too. If the input ends first, a partly written closing mark is dropped from the data, but
  // "<!--a--->" keeps one dash as data.
  expectTokens({
      {"<!--x-->a", "<!--x-->{a}"},
      {"<!--x--!>a", "<!--x-->{a}"},
      {"<!-->a", "<!---->{a}"},
      {"<!--->a", "<!---->{a}"},
      {"<!---->a", "<!---->{a}"},
      {"<!--a--->", "<!--a--->"},
      {"<!--a-- b--!-->", "<!--a-- b--!-->"},
      {"<!--<b>-->", "<!--<b>-->"},
      {"<!--abc", "<!--abc-->"},
      {"<!--abc-", "<!--abc-->"},
      {"<!--abc--", "<!--abc-->"},
      {"<!--abc--!", "<!--abc-->"},
      {"<!--a\r\nb\r-->", "<!--a\nb\n-->"},
      {std::string_view("<!--a\0-->", 9), "<!--a\xEF\xBF\xBD-->"},
      {"<!DOCTYPE html>x", "<!DOCTYPE html>{x}"},
      {"<!doctype \n html PUBLIC \"a>", "<!DOCTYPE html PUBLIC \"a>"},
      {"<!DocTypehtml>", "<!DOCTYPE html>"},
      {"<!DOCTYPE>", "<!DOCTYPE >"},
      {"<!DOCTYPE html", "<!DOCTYPE html>"},
  });
}

TEST(TokenizerComments, BogusComments) {
  // Other "<!", "<?" and "</" forms become comments that run to the first '>' or the end of the
  // input. The last row gives two text tokens because the dropped "</>" still splits the text.
  expectTokens({
      {"<!foo>a", "<!--foo-->{a}"},
      {"<!>", "<!---->"},
      {"<!-x>", "<!---x-->"},
      {"<![CDATA[x<y]]>", "<!--[CDATA[x<y]]-->"},
      {"<?xml version?>a", "<!--?xml version?-->{a}"},
      {"</ x>a", "<!-- x-->{a}"},
      {"</1>", "<!--1-->"},
      {"<!", "<!---->"},
      {"<?", "<!--?-->"},
      {"<?a", "<!--?a-->"},
      // "</>" yields no token at all.
      {"a</>b", "{a}{b}"},
  });
}

}  // namespace
}  // namespace sanitizer
