// The one pass (the renderer writing the sanitizer's form, the sanitizer
// reading only the author's HTML) against the re-reading pipeline: the same
// bytes on every golden case under several option sets and on documents
// whose HTML runs on into what the renderer writes after it, where the
// renderer switches to plain HTML, and where it should not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden_files.h"
#include "markdown/markdown.h"
#include "markdown/prepared_html.h"
#include "quorbel_markdown/configuration.h"
#include "quorbel_markdown/program_configuration.h"
#include "quorbel_markdown/site_options.h"
#include "sanitizer/policies.h"

namespace {

using quorbel::Configuration;
using quorbel::SiteOptions;

// The option sets the comparison runs under: the defaults, every option
// that changes markup, and the defaults' opposites.
std::vector<SiteOptions> optionSets() {
  std::vector<SiteOptions> sets(3);
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, const char*>>{
           {"code_language_class", "true"}, {"heading_ids", "true"},
           {"footnotes", "true"}, {"id_prefix", "user-content-"},
           {"links_new_tab", "true"}, {"link_rel", "ugc nofollow noopener"},
           {"image_proxy", "https://camo.example.org"},
           {"image_proxy_key", "k"}}) {
    quorbel::SetOption(sets[1], name, value);
  }
  quorbel::SetOption(sets[2], "hard_breaks", "false");
  quorbel::SetOption(sets[2], "typography", "false");
  quorbel::SetOption(sets[2], "url_schemes", "https");
  quorbel::SetOption(sets[2], "link_rel", "");
  return sets;
}

// Whether the renderer switched to plain HTML for `markdown`.
bool switches(const Configuration& c, std::string_view markdown) {
  const markdown::PreparedElements elements(c.policy(), true);
  const markdown::PreparedElements plain(c.policy(), false);
  markdown::PreparedState state;
  markdown::Markdown(markdown,
                     markdown::NewPreparedHtmlRenderer(c.rendererFlags(), elements, plain, state).get(),
                     c.extensions());
  return state.switched;
}

// The one pass gives the re-reading bytes.
void expectOnePassAgrees(const Configuration& c, std::string_view input) {
  const std::optional<std::string> onePass = c.renderInOnePass(input);
  ASSERT_TRUE(onePass.has_value()) << input;
  EXPECT_EQ(c.renderByRereading(input), *onePass) << input;
}

TEST(OnePass, GoldenCasesUnderEveryOptionSet) {
  std::vector<std::string> inputs;
  for (const auto& path : golden::inputs()) inputs.push_back(golden::readFile(path));
  ASSERT_FALSE(inputs.empty());
  for (const SiteOptions& options : optionSets()) {
    const Configuration c(options);
    for (const std::string& input : inputs) {
      expectOnePassAgrees(c, input);
    }
  }
}

using namespace std::string_view_literals;

struct Awkward {
  std::string_view markdown;
  bool switches;  // the renderer switches to plain HTML
};

// Author HTML that runs on into the renderer's markup, in every place the
// renderer can meet it, and look-alikes that do not.
const Awkward kAwkward[] = {
    {"a <style>b\n\nc *d* \"e\" &amp; 1/2</style> f"sv, true},
    {"<div>\n<!-- open\n</div>\n\n*b* \"q\" -->\n\nafter"sv, true},
    {"*x <textarea>* y\n\n[l](http://e.com/) </textarea> z"sv, true},
    {"[a <style>b](http://e.com/?q=\"1\") c </style> d"sv, true},
    {"> quote <title>\n\n- item *e*\n- </title> f"sv, true},
    {"| a | b <xmp> |\n|---|---|\n| c | d </xmp> |\n\ne"sv, true},
    {"<div>\nblock <script>\n</div>\n\n`code` </script> x"sv, true},
    {"<div>\na <\n</div>\n\n*b*"sv, false},
    {"text <plaintext> *all* of it"sv, true},
    {"x[^1] <style>\n\n[^1]: note *y* </style>"sv, true},
    {"<div>&am\n\np; *x*"sv, false},
    {"<select>\n\n*dropped* text\n\n</select>\n\nkept"sv, false},
    {"<table><colgroup>\n\ntext *x*\n\n</table>"sv, false},
    {"<div>\r\nx\r\n</div>\r\ny\r\n"sv, false},
    {"<b>a\0b</b> c\0 <style>p{}</style> d"sv, true},
    {"[a](<javascript:alert(1)>) <a href=\"javascript:x\">y</a> ![i](data:x)"sv, false},
    {"<a href=\"/x\">[nested](http://e.com/)</a> and [a [b](c) d](e)"sv, false},
    {"1/2, 3/4 and 22/7 \"q\" 'a' `b` ``c'' (c) (tm) -- --- ... &rsquo; &amp;rsquo; &notin x\r\ny"sv, false},
    {"[link with a note[^n]](http://e.com/) <b>x</b>\n\n[^n]: the note"sv, false},
};

TEST(OnePass, AuthorHtmlThatRunsOnSwitchesToPlainHtml) {
  for (const SiteOptions& options : optionSets()) {
    const Configuration c(options);
    for (const Awkward& a : kAwkward) {
      const std::string_view input = a.markdown;
      expectOnePassAgrees(c, input);
      EXPECT_EQ(a.switches, switches(c, input)) << input;
    }
  }
}

// A carriage return that ends one piece of text and a line feed that begins
// the next are one line ending to the sanitizer: the renderer, which writes
// them apart, switches to plain HTML before it (a fuzzer's find: footnote
// bodies keep the input's line endings).
TEST(OnePass, CarriageReturnsAtTheEndOfText) {
  const std::string input(
      "txet[^1]\x0d" "\x0a" "[\xff" "\xff" "\xff" "\x02" ">n\x09" "\x0c" "\x01" "txet[^1]\x0a" "\x0a"
      "[^1]::-ote</div[^1]\x0d" "\x0a" "[\xff" "\xff" "\xff" "\x02" ">n\x09" "\x0c" "\x01" "\x0d" ">\x0a");
  SiteOptions found;
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"hard_breaks", "false"}, {"typography", "false"}, {"footnotes", "true"},
           {"heading_ids", "true"}, {"id_prefix", "user-content-"}}) {
    quorbel::SetOption(found, name, value);
  }
  std::vector<SiteOptions> sets = optionSets();
  sets.push_back(found);
  for (const SiteOptions& options : sets) {
    const Configuration c(options);
    // A carriage return the engine exposes by cutting the spaces after it.
    const std::string exposed = "a[^a] b[^b]\n\n[^a]: x\n\n    y\n\n[^b]: A not\r\r\r \n__\tdeep\n";
    for (const std::string& text : {input, exposed, std::string("a[^n]\n\n[^n]: b[^n]\r\nc *d*\r\n\ne")}) {
      expectOnePassAgrees(c, text);
    }
  }
}

// A switch to plain HTML inside text that is rendered only for the
// footnotes it numbers, and then dropped, leaves no mark in the output:
// everything the renderer writes after it is still read, and nothing of the
// prepared form gets through (a fuzzer's find).
TEST(OnePass, SwitchInDroppedText) {
  static const char kInput[] =
      "Texmdarth a note[^a] and another[^bnote^[m\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" ")a \x22" "Tom & Jerr\x01" "\x00" "a\x80" "x.`t\x3f"
      "l)<!-- and [a[\x22" "><scriptdouble](\x0f" "dn \x22" "Title\x22"
      ") [silgne](/s 'Title') [mix]]>\x22" "><script>alert(/1)a \x22" "Tom & Jerr\x01" "\x00"
      "a\x80" "\x00" "\x08" "\xe8" "\x80" "ren](/p (Titlel)<!-- and [a[\x22" "><scriptdouble](\x0f"
      "dn \x22" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\x00" "\x00" "\x00"
      "\x00" "\x00" "*heading*  \x0a" "===\x0a" "\x0a" "---*heading*  \x0a" "======\x0a" "\x0a"
      "Text\x0a" "=== x\x0a" "\x0a" "  Spaced *heading*  \x0a" "===\x0a" "\x0a" "ced *\x00" "\x00"
      "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00"
      "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\x00" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "Title\x22"
      "tlel)<!-- and [a[\x22" "><scriptdouble](\x0f" "dn \x22" "Title\x22"
      ") [silgne](/s 'Title') [mix]]>\x22" "><script>aler+t(/1)a \x22" "(/1)a \x22"
      "Tom & Tom & Jerr\x01" "\x00" "a\x80" "\x00" "\x08" "\xe8" "\x80" "ren](/p (Titleitle fo\x00"
      "|wrm i))\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "e].\x0a" "\x0a"
      "Inline note^[\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\x0c" "\x00" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff"
      "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "ade here]\xe3"
      ".\x0a" "\x0a" "[^a]: The first note, which c\x01" "\x00" "a\xd0" "\x02" "\x0d" "\x22" "\xb4"
      "elf[^a].\x0a" "[:^]b A <!--note with blocks\x0a" "\x0a"
      "    holding a seaond paragraph.\x0a";
  const std::string input(kInput, sizeof kInput - 1);
  SiteOptions found;
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"hard_breaks", "false"}, {"typography", "false"}, {"code_language_class", "true"},
           {"heading_ids", "true"}, {"footnotes", "true"}, {"links_new_tab", "true"},
           {"id_prefix", "user-content-"}}) {
    quorbel::SetOption(found, name, value);
  }
  std::vector<SiteOptions> sets = optionSets();
  sets.push_back(found);
  for (const SiteOptions& options : sets) {
    const Configuration c(options);
    for (const std::string& text :
         {input, std::string("a [^n] [link <style> x][^n] [b](javascript:alert(1)) <i>c</i>\n\n"
                             "# *h*\n\n[^n]: note\n")}) {
      expectOnePassAgrees(c, text);
      const std::optional<std::string> onePass = c.renderInOnePass(text);
      ASSERT_TRUE(onePass.has_value());
      EXPECT_EQ(std::string::npos, onePass->find("<\x01")) << text;
      EXPECT_EQ(std::string::npos, onePass->find("<\x02")) << text;
    }
  }
}

// Large documents, through every entry: blocks of every kind, author HTML
// part of the way down (read, then not read again once nothing it left
// bears on what follows), HTML that switches to plain HTML for good or
// until its raw text ends, a long last block.
TEST(OnePass, LargeDocumentsBlockByBlock) {
  std::string plain;
  for (int i = 0; i < 3000; ++i) {
    plain += "Para *" + std::to_string(i) + "* with \"quotes\" & [a link](http://e.com/" +
             std::to_string(i) + ") <b>bold</b>\n\n- item\n- item 'two'\n\n";
  }
  const std::string switching = plain + "x <style> y\n\n" + plain;
  const std::string readPartly = plain + "<div>\n<b>x</b>\n</div>\n\n<i>open\n\n" + plain;
  const std::string switchingBack = plain + "a <style>\np{}\n</style> b\n\n" + plain +
                                    "<div>\nc <textarea>\n\n*d*\n\n</textarea>\n" + plain;
  const std::string longLast = plain + std::string(300000, 'w') + " <i>end</i>";
  const quorbel::Configuration& program = quorbel::programConfiguration();
  for (const std::string* input : std::vector<const std::string*>{&plain, &switching, &readPartly, &switchingBack, &longLast}) {
    expectOnePassAgrees(program, *input);
    const std::string expected = program.renderByRereading(*input);
    EXPECT_EQ(expected, program.render(*input));
    EXPECT_EQ(expected, program.renderReleasingInput(std::string(*input)));
  }
}

}  // namespace
