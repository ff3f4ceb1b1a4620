// Site options: the golden cases of tests/golden/options (NAME.md rendered
// with the NAME=VALUE lines of NAME.options gives NAME.html), the defaults
// giving the program's bytes, the refusals, and the C interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "golden_files.h"
#include "quorbel_markdown/quorbel_markdown.h"
#include "quorbel_markdown/recent_renderers.h"
#include "quorbel_markdown/safe_html.h"
#include "quorbel_markdown/site_options.h"

namespace {

namespace fs = std::filesystem;
using quorbel::OptionError;
using quorbel::SiteOptions;

const fs::path kOptionsDir = fs::path(QM_GOLDEN_DIR) / "options";

// The options of a NAME.options file: one NAME=VALUE per line.
SiteOptions readOptions(const fs::path& path) {
  // Starts from the defaults, so an options file lists just what differs from them, and an empty
  // file tests the defaults themselves.
  SiteOptions options;
  std::istringstream lines(golden::readFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting at the first equals sign lets a value hold more of them: "image_proxy_key=a=b"
    // sets the key to "a=b". A blank line has none and counts as a mistake in the file.
    const size_t eq = line.find('=');
    // The ASSERT macros return without a value, which a function returning SiteOptions can't do.
    // ADD_FAILURE records the bad line and goes on.
    if (eq == std::string::npos) ADD_FAILURE() << path << ": " << line;
    quorbel::SetOption(options, line.substr(0, eq), line.substr(eq + 1));
  }
  return options;
}

TEST(SiteOptionsGolden, EveryCase) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(kOptionsDir)) {
    // Cases are found by their .md file, so a new one needs its three files and no change here.
    // Directory order is unspecified, so no case may lean on another.
    if (entry.path().extension() == ".md") inputs.push_back(entry.path());
  }
  // Without this, an empty directory would pass with nothing compared.
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    fs::path optionsPath = input, expectedPath = input;
    optionsPath.replace_extension(".options");
    expectedPath.replace_extension(".html");
    // A missing partner file ends the whole test here, before its path is read; the cases after it
    // do not run.
    ASSERT_TRUE(fs::exists(optionsPath)) << optionsPath;
    ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath;
    const SiteOptions options = readOptions(optionsPath);
    const std::string markdown = golden::readFile(input);
    const std::string expected = golden::readFile(expectedPath);
    // Both C++ entries are held to the same file: a renderer built from the options, and the
    // single call that takes them along with the text.
    EXPECT_EQ(expected, quorbel::SafeHtmlRenderer(options).Render(markdown))
        << input;
    EXPECT_EQ(expected, quorbel::RenderSafeHtml(markdown, options)) << input;
  }
}

// The values of every attribute written as ` NAME="` in `html`.
std::vector<std::string> attributeValues(const std::string& html,
                                         const std::string& name) {
  // This searches the text and does not parse HTML. The space in front of the name keeps "id" from
  // matching the end of a longer name such as data-id.
  std::vector<std::string> values;
  const std::string open = " " + name + "=\"";
  for (size_t i = html.find(open); i != std::string::npos;
       i = html.find(open, i + 1)) {
    // In `<h1 id="u-t">` the match is at 3 and 5 characters long, so the value starts at 8 and
    // ends before the quote at 11, giving "u-t". The next quote can be taken as the end because
    // the sanitizer writes quotes inside values as &#34;.
    const size_t start = i + open.size();
    values.push_back(html.substr(start, html.find('"', start) - start));
  }
  return values;
}

// Every in-page link of the output leads to an id the output holds.
void expectLinksResolve(const std::string& html) {
  const std::vector<std::string> idList = attributeValues(html, "id");
  // The set merges repeated ids, so this check does not notice an id given twice. Values are
  // compared as written in the HTML, with no entity or percent decoding.
  const std::set<std::string> ids(idList.begin(), idList.end());
  size_t links = 0;
  for (const std::string& href : attributeValues(html, "href")) {
    // Links that leave the page have no id to look for here.
    if (!href.starts_with("#")) continue;
    ++links;
    EXPECT_EQ(1u, ids.count(href.substr(1))) << href << " leads nowhere in\n" << html;
  }
  // Output that lost its in-page links altogether would otherwise pass, as the loop would have
  // nothing to check.
  EXPECT_GT(links, 0u);
}

TEST(SiteOptionsLinks, FootnoteAndHeadingLinksResolve) {
  SiteOptions options;
  options.footnotes = true;
  options.headingIds = true;
  // With a prefix set, ids and the links to them must change together: the handwritten
  // [up](#intro) has to reach a heading whose id now starts with the prefix.
  options.idPrefix = "user-content-";
  // The first document has a note cited twice, notes citing themselves and each other, and an
  // inline note. The second gives an element the id fn:a by hand, next to a footnote labelled a.
  const std::string docs[] = {
      "# Intro\n\nA[^a] b[^b] a again[^a] and inline^[here].\n\n[up](#intro)\n\n"
      "[^a]: cites itself[^a] and [^b]\n[^b]: cites [^a]\n",
      "<span id=\"fn:a\">written first</span> [^a]\n\n[^a]: note\n",
      golden::readFile(kOptionsDir / "footnotes.md"),
  };
  for (const std::string& doc : docs) {
    expectLinksResolve(quorbel::SafeHtmlRenderer(options).Render(doc));
  }
}

TEST(SiteOptionsDefaults, GiveTheProgramsBytes) {
  // One renderer serves all the cases, so anything kept from one document that altered the next
  // would show up as a difference.
  const quorbel::SafeHtmlRenderer renderer;
  for (const golden::FinalCase& c : golden::finalCases()) {
    EXPECT_EQ(c.expected, renderer.Render(c.input)) << c.path;
    EXPECT_EQ(c.expected, quorbel::RenderSafeHtml(c.input, SiteOptions()))
        << c.path;
  }
}

TEST(SiteOptionsRefused, NamesAndValues) {
  struct Refusal {
    const char* name;
    const char* value;
    OptionError::Kind kind;
    const char* message;  // a part of the message
  };
  // Option names and true/false must match exactly, while schemes are refused whatever their case,
  // as VBScript shows. In a list, one bad word refuses the whole value, and the message quotes
  // that word.
  const Refusal refusals[] = {
      {"hard-breaks", "true", OptionError::Kind::UnknownName, "unknown option \"hard-breaks\""},
      {"", "true", OptionError::Kind::UnknownName, "unknown option"},
      {"hard_breaks", "yes", OptionError::Kind::BadValue, "expected true or false, not \"yes\""},
      {"typography", "True", OptionError::Kind::BadValue, "expected true or false"},
      {"id_prefix", "user content", OptionError::Kind::BadValue, "only A-Z a-z 0-9 _ : . -"},
      {"id_prefix", "\"><script>", OptionError::Kind::BadValue, "id_prefix"},
      {"id_prefix", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", OptionError::Kind::BadValue, "at most 32"},
      {"link_rel", "nofollow opener", OptionError::Kind::BadValue, "\"opener\" is none of"},
      {"url_schemes", "http javascript", OptionError::Kind::BadValue, "\"javascript\" is refused"},
      {"url_schemes", "VBScript", OptionError::Kind::BadValue, "refused"},
      {"url_schemes", "data", OptionError::Kind::BadValue, "refused"},
      {"url_schemes", "file", OptionError::Kind::BadValue, "refused"},
      {"url_schemes", "http 1tel", OptionError::Kind::BadValue, "not a URL scheme"},
      {"image_proxy", "ftp://camo.example/", OptionError::Kind::BadValue, "http or https"},
      {"image_proxy", "https:///no-host", OptionError::Kind::BadValue, "with a host"},
      {"image_proxy", "https://camo.example/?k=v", OptionError::Kind::BadValue, "without a query"},
      {"image_proxy", "https://user@camo.example/", OptionError::Kind::BadValue, "user name"},
  };
  for (const Refusal& r : refusals) {
    // Fresh options for each row let the comparison at the end of the loop use plain defaults.
    SiteOptions options;
    try {
      quorbel::SetOption(options, r.name, r.value);
      ADD_FAILURE() << r.name << "=" << r.value << " was accepted";
    } catch (const OptionError& e) {
      EXPECT_EQ(r.kind, e.kind()) << r.name << "=" << r.value;
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos)
          << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    // SetOption therefore has to finish checking a value before it stores anything.
    EXPECT_EQ(SiteOptions(), options) << "a refusal changed the options";
  }
}

TEST(SiteOptionsRefused, ProxyAndKeyGoTogether) {
  SiteOptions proxy;
  proxy.imageProxy = "https://camo.example.org";
  // The braces matter: with parentheses the statement would declare a default renderer named
  // proxy, the options would go unused and nothing would be thrown.
  EXPECT_THROW(quorbel::SafeHtmlRenderer{proxy}, OptionError);
  SiteOptions key;
  key.imageProxyKey = "s3cret-key";
  try {
    quorbel::SafeHtmlRenderer{key};
    ADD_FAILURE() << "a key without a proxy was accepted";
  } catch (const OptionError& e) {
    EXPECT_EQ(OptionError::Kind::Inconsistent, e.kind());
    // The message may end up in a log or on a page, so it must not quote the key.
    EXPECT_EQ(std::string(e.what()).find("s3cret-key"), std::string::npos);
  }
  // Values set directly on the struct are checked too.
  SiteOptions prefix;
  // No SetOption call is involved here, so the renderer's constructor has to check the values
  // itself.
  prefix.idPrefix = "no spaces";
  EXPECT_THROW(quorbel::SafeHtmlRenderer{prefix}, OptionError);
}

// The C interface's result as a string; "<NULL>" when it failed.
std::string renderWith(const quorbel_markdown_options* options,
                       std::string_view text) {
  size_t len = 0;
  // The text goes in as pointer and length, so it needs no terminating NUL. The result is a buffer
  // that the caller owns.
  char* html = quorbel_markdown_render_with(options, text.data(), text.size(), &len);
  if (html == nullptr) return "<NULL>";
  // Building from the returned length keeps any NUL bytes that the HTML might hold.
  std::string result(html, len);
  std::free(html);
  return result;
}

TEST(SiteOptionsC, CodesMessagesAndRendering) {
  // One object goes through the whole test, and the steps build on each other: each render depends
  // on the values set and refused before it.
  quorbel_markdown_options* o = quorbel_markdown_options_new();
  ASSERT_NE(nullptr, o);
  EXPECT_STREQ("", quorbel_markdown_options_error(o));
  EXPECT_EQ("<p>a<br/>\nb</p>\n", renderWith(o, "a\nb"));
  EXPECT_EQ("<p>a<br/>\nb</p>\n", renderWith(nullptr, "a\nb"));

  EXPECT_EQ(QUORBEL_MARKDOWN_UNKNOWN_OPTION, quorbel_markdown_options_set(o, "colour", "red"));
  EXPECT_NE(nullptr, std::strstr(quorbel_markdown_options_error(o), "unknown option \"colour\""));
  EXPECT_EQ(QUORBEL_MARKDOWN_BAD_VALUE, quorbel_markdown_options_set(o, "hard_breaks", "no"));
  // A null value is reported as a bad value and is not taken to mean the default.
  EXPECT_EQ(QUORBEL_MARKDOWN_BAD_VALUE, quorbel_markdown_options_set(o, "hard_breaks", nullptr));
  // A refused value leaves the options as they were, and usable.
  EXPECT_EQ("<p>a<br/>\nb</p>\n", renderWith(o, "a\nb"));

  EXPECT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "hard_breaks", "false"));
  EXPECT_STREQ("", quorbel_markdown_options_error(o));
  EXPECT_EQ("<p>a\nb</p>\n", renderWith(o, "a\nb"));

  // A proxy without its key cannot render until the key comes.
  EXPECT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "image_proxy", "https://camo.example.org"));
  // The set call succeeded because the address is fine by itself. The error text speaks of the
  // combination, which lets a caller set the two options one after the other.
  EXPECT_STREQ("image_proxy_key: needed with an image proxy: an unsigned proxy would relay any address",
               quorbel_markdown_options_error(o));
  // Index 9 is image_proxy_key, the option still missing, and not image_proxy, which was just set.
  EXPECT_EQ(9, quorbel_markdown_options_error_option(o));
  EXPECT_EQ("<NULL>", renderWith(o, "a"));
  EXPECT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "image_proxy_key", "s3cret"));
  EXPECT_STREQ("", quorbel_markdown_options_error(o));
  // The image now loads from an address under the proxy. The proxy was given without a final
  // slash, so one is added before the rest.
  EXPECT_EQ("<p><img src=\"https://camo.example.org/"
            "47657e4304b08573bf869fc2992d1b5cd7f26e67/"
            "68747470733a2f2f696d672e6578616d706c652e6f72672f612e706e673f783d3126793d32"
            "\" alt=\"a\"/>\n</p>\n",
            renderWith(o, "![a](https://img.example.org/a.png?x=1&y=2)"));
  quorbel_markdown_options_free(o);
  // Freeing null must do nothing, as with free itself.
  quorbel_markdown_options_free(nullptr);
}

// The catalogue: its defaults are SiteOptions' own, the C view shows the
// same entries, and every option can be set to its default by name.
TEST(OptionCatalogue, DefaultsKindsAndTheCView) {
  const auto catalogue = quorbel::OptionCatalogue();
  // These two size checks are ASSERTs because the loop below uses catalogue positions to index the
  // other lists.
  ASSERT_EQ(catalogue.size(), quorbel::OptionNames().size());
  ASSERT_EQ(catalogue.size(), quorbel_markdown_option_count());
  EXPECT_EQ(nullptr, quorbel_markdown_option_at(catalogue.size()));
  SiteOptions fromDefaults;
  // Three options start away from their defaults, so a SetOption that ignored them would fail the
  // comparison after the loop. Flipping the flag works whichever way its default goes.
  fromDefaults.hardBreaks = !fromDefaults.hardBreaks;
  fromDefaults.linkRel = "ugc";
  fromDefaults.urlSchemes = "http";
  int secrets = 0;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const quorbel::OptionInfo& info = catalogue[i];
    SCOPED_TRACE(info.name);
    EXPECT_EQ(info.name, quorbel::OptionNames()[i]);
    quorbel::SetOption(fromDefaults, info.name, info.defaultValue);
    EXPECT_NE(std::string_view(info.summary), "");
    EXPECT_EQ(nullptr, std::strchr(info.summary, '\n'));
    const quorbel_markdown_option_info* c = quorbel_markdown_option_at(i);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ(info.name, c->name);
    EXPECT_STREQ(info.defaultValue, c->default_value);
    EXPECT_STREQ(info.summary, c->summary);
    EXPECT_EQ(info.secret, c->secret != 0);
    // The C and C++ enums are declared apart, so their numbers have to be kept equal by hand.
    EXPECT_EQ(static_cast<int>(info.kind), static_cast<int>(c->kind));
    secrets += info.secret;
    if (info.kind == quorbel::OptionKind::Boolean) {
      EXPECT_TRUE(std::string_view(info.defaultValue) == "true" ||
                  std::string_view(info.defaultValue) == "false");
    }
  }
  EXPECT_EQ(SiteOptions(), fromDefaults);
  // Only the proxy's key is secret.
  EXPECT_EQ(1, secrets);
  // Positions are part of the interface: error_option and RecentRenderers identify an option by
  // index, so reordering the catalogue would break their users.
  EXPECT_TRUE(catalogue[9].secret);
  EXPECT_STREQ("image_proxy_key", catalogue[9].name);
  EXPECT_EQ(quorbel::OptionKind::Tokens, catalogue[6].kind);
  EXPECT_STREQ("link_rel", catalogue[6].name);
}

// Every refusal names its option by index, and its message is that name,
// ": " and the reason, so bindings can spell the name their own way.
TEST(OptionCatalogue, RefusalsNameTheirOption) {
  struct Case {
    const char* name;
    const char* value;
    int code;
    // Catalogue index of the option at fault, or -1 when the name matches none.
    int option;
    const char* reason;
  };
  const Case cases[] = {
      {"colour", "red", QUORBEL_MARKDOWN_UNKNOWN_OPTION, -1,
       "unknown option \"colour\"; the options are hard_breaks, typography, "
       "code_language_class, heading_ids, footnotes, id_prefix, link_rel, "
       "links_new_tab, image_proxy, image_proxy_key, url_schemes"},
      {"hard_breaks", "yes", QUORBEL_MARKDOWN_BAD_VALUE, 0,
       "expected true or false, not \"yes\""},
      {"id_prefix", "a b", QUORBEL_MARKDOWN_BAD_VALUE, 5,
       "only A-Z a-z 0-9 _ : . - may appear, not \"a b\""},
      {"link_rel", "nofollow me", QUORBEL_MARKDOWN_BAD_VALUE, 6,
       "\"me\" is none of nofollow noopener noreferrer ugc sponsored external"},
      {"image_proxy", "ftp://x", QUORBEL_MARKDOWN_BAD_VALUE, 8,
       "expected an http or https URL with a host and without a query, "
       "fragment or user name, not \"ftp://x\""},
      {"url_schemes", "http javascript", QUORBEL_MARKDOWN_BAD_VALUE, 10,
       "\"javascript\" is refused: it can run script or read local files"},
      // A key without its proxy concerns the proxy.
      {"image_proxy_key", "s3cret", QUORBEL_MARKDOWN_OK, 8,
       "needed with an image proxy key: the key alone does nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorbel_markdown_options* o = quorbel_markdown_options_new();
    // The code tells whether this value was accepted, the index what stands in the way now. They
    // differ in the last row: the lone key is accepted with OK, yet option 8, the proxy, is
    // reported as missing.
    EXPECT_EQ(c.code, quorbel_markdown_options_set(o, c.name, c.value));
    EXPECT_EQ(c.option, quorbel_markdown_options_error_option(o));
    EXPECT_STREQ(c.reason, quorbel_markdown_options_error_reason(o));
    // For hard_breaks the full text is "hard_breaks: expected true or false, not "yes"". An
    // unknown name has no catalogue entry to put in front, so message and reason are the same.
    const std::string expected =
        c.option < 0 ? std::string(c.reason)
                     : std::string(quorbel_markdown_option_at(c.option)->name) +
                           ": " + c.reason;
    EXPECT_EQ(expected, quorbel_markdown_options_error(o));
    EXPECT_EQ(nullptr, std::strstr(quorbel_markdown_options_error(o), "s3cret"));
    // A later accepted value clears the refusal.
    EXPECT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "image_proxy_key", ""));
    // In the last row the empty value also replaces the lone key, which leaves nothing
    // inconsistent to report.
    EXPECT_EQ(-1, quorbel_markdown_options_error_option(o));
    EXPECT_STREQ("", quorbel_markdown_options_error_reason(o));
    quorbel_markdown_options_free(o);
  }
  // The C++ form carries the same.
  SiteOptions options;
  try {
    quorbel::SetOption(options, "link_rel", "me");
    ADD_FAILURE() << "no OptionError";
  } catch (const OptionError& e) {
    EXPECT_EQ(6u, e.option());
    EXPECT_STREQ("\"me\" is none of nofollow noopener noreferrer ugc sponsored external",
                 e.reason());
  }
}

// The bindings' cache: the same values give the renderer built before while
// it is among the last eight used; refused values throw as SetOption does.
TEST(RecentRenderers, ReusesRecentSetsAndRefusesLikeSetOption) {
  quorbel::RecentRenderers recent;
  using Values = quorbel::RecentRenderers::OptionValues;
  // Options are given by catalogue index: 3 is heading_ids and 5 is id_prefix.
  const Values ids = {{3, "true"}, {5, "u-"}};
  const quorbel::SafeHtmlRenderer first = recent.Get(ids);
  EXPECT_EQ("<h1 id=\"u-t\">T</h1>\n", first.Render("# T"));
  // The built form is shared, so the options live at one address.
  EXPECT_EQ(&first.options(), &recent.Get(ids).options());
  EXPECT_EQ("<p>a<br/>\nb</p>\n", recent.Get({}).Render("a\nb"));
  EXPECT_EQ("<p>a\nb</p>\n", recent.Get({{0, "false"}}).Render("a\nb"));
  // Eight other sets push the first one out; it is then built anew.
  for (int i = 0; i < 8; ++i) recent.Get({{5, "p" + std::to_string(i)}});
  const quorbel::SafeHtmlRenderer again = recent.Get(ids);
  // The first renderer is still held, so its options keep their address and a newly built set
  // can't land on the same one. Different addresses therefore prove a rebuild.
  EXPECT_NE(&first.options(), &again.options());
  EXPECT_EQ(first.options(), again.options());
  // Being pushed out of the cache must not disturb a renderer that a caller still holds.
  EXPECT_EQ("<h1 id=\"u-t\">T</h1>\n", first.Render("# T"));

  try {
    recent.Get({{6, "me"}});
    ADD_FAILURE() << "no OptionError";
  } catch (const OptionError& e) {
    EXPECT_EQ(OptionError::Kind::BadValue, e.kind());
    EXPECT_EQ(6u, e.option());
  }
  try {
    recent.Get({{8, "https://camo.example.org"}});
    ADD_FAILURE() << "no OptionError";
  } catch (const OptionError& e) {
    EXPECT_EQ(OptionError::Kind::Inconsistent, e.kind());
    // The complaint names the missing key, 9, although the caller passed only option 8.
    EXPECT_EQ(9u, e.option());
  }
  // An index past the last option, 10, must be refused like any other bad option and not used to
  // look up an entry.
  EXPECT_THROW(recent.Get({{99, "x"}}), OptionError);
}

TEST(SiteOptionsC, OneObjectManyThreads) {
  quorbel_markdown_options* o = quorbel_markdown_options_new();
  // All setting is done before the threads start; they share the object for rendering only.
  ASSERT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "heading_ids", "true"));
  ASSERT_EQ(QUORBEL_MARKDOWN_OK, quorbel_markdown_options_set(o, "id_prefix", "u-"));
  const std::string doc = "# Title\n\n# Title\n\n[up](#title)\n";
  // The second heading of the same name gets "-1" after its id, and the link leads to the first
  // one.
  const std::string expected =
      "<h1 id=\"u-title\">Title</h1>\n\n<h1 id=\"u-title-1\">Title</h1>\n\n"
      "<p><a href=\"#u-title\" rel=\"nofollow\">up</a></p>\n";
  std::vector<std::thread> threads;
  // Each thread counts in an element of its own, so no lock is needed. The elements are int
  // because those of a vector<bool> share bytes.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, since the loop changes t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) wrong[t] += renderWith(o, doc) != expected;
    });
  }
  // Joining must come before the counts are read and the shared options freed.
  for (std::thread& t : threads) t.join();
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), wrong);
  quorbel_markdown_options_free(o);
}

}  // namespace
