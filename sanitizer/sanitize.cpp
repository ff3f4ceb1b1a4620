// The sanitizing engine: reads HTML as a flat stream of tokens, keeps what
// the policy allows and writes every kept token back in one fixed form.
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sanitizer/balance.h"
#include "sanitizer/element_rules.h"
#include "sanitizer/entities.h"
#include "sanitizer/escape.h"
#include "sanitizer/helpers.h"
#include "sanitizer/input_release.h"
#include "sanitizer/policy.h"
#include "sanitizer/prepared_html.h"
#include "sanitizer/sanitizing_stream.h"
#include "sanitizer/tokenizer.h"
#include "sanitizer/url.h"
#include "sanitizer/normalised_url.h"
#include "text/find_bytes.h"
#include "text/unicode.h"

namespace sanitizer {

namespace {

using AttrTable = NameMap<attrPolicy>;

// True when every character of `text` has the Unicode White_Space property;
// bytes that are not valid UTF-8 are not white space.
bool isBlank(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = unicode::whiteSpaceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Writes `open`, the tag name with its attributes, and `close`.
void writeTag(std::string& out, std::string_view name,
              std::span<const Attribute> attributes, std::string_view open,
              std::string_view close) {
  out.append(open);
  out.append(name);
  for (const Attribute& attr : attributes) {
    out.push_back(' ');
    out.append(attr.key);
    out.append("=\"");
    appendEscaped(out, attr.value);
    out.push_back('"');
  }
  out.append(close);
}

// Writes the last tag of `tokenizer`, which has no attributes, as `open`,
// its name and `close`; a tag already written in exactly that form is
// copied as it stands.
void writeBareTag(std::string& out, const Tokenizer& tokenizer,
                  std::string_view open, std::string_view close) {
  const std::string_view name = tokenizer.tagName();
  const std::string_view source = tokenizer.tagSource();
  if (source.size() == open.size() + name.size() + close.size() &&
      name.data() == source.data() + open.size() && source.starts_with(open) &&
      source.ends_with(close)) {
    out.append(source);
    return;
  }
  out.append(open);
  out.append(name);
  out.append(close);
}

// The attribute of `element` that holds a URL the engine tests, or an empty
// view when the element has none.
std::string_view urlAttribute(std::string_view element) {
  if (element == "a" || element == "area" || element == "link") return "href";
  if (element == "blockquote" || element == "q") return "cite";
  if (element == "img" || element == "script") return "src";
  return {};
}

bool linkable(std::string_view element) {
  return !urlAttribute(element).empty();
}

// Whether `rules` has a rule for the attribute that its value satisfies.
bool takenBy(const AttrTable& rules, const Attribute& attr) {
  auto rule = rules.find(attr.key);
  if (rule == rules.end()) return false;
  const Pattern& pattern = rule->second.regexp;
  return !pattern || MatchesPattern(pattern, attr.value);
}

// Tests `value`, the decoded text of a URL attribute, and leaves in it the
// URL text to write; false when the URL is rejected. `namesHost` tells
// whether the URL it parsed names a host, which the written text, parsed
// again, does too. A URL already in its normalised form, as links mostly
// are, is taken as it stands: its parts are built only for a scheme's own
// check.
bool validURL(const Policy& p, std::string& value, bool& namesHost) {
  namesHost = false;
  if (!p.requireParseableURLs()) return true;
  using Spaces = simd::byteSet<1, 0, ' ', '\t', '\n'>;
  if (Spaces::find(value, 0) != value.size()) return false;
  URLSummary summary;
  std::optional<URL> url;
  if (!IsNormalisedURL(value, summary)) {
    url = ParseURL(value);
    if (!url) return false;
    summary = URLSummary{url->scheme, !url->host.empty()};
  }
  if (summary.scheme.empty()) {
    if (!p.allowRelativeURLs()) return false;
  } else {
    auto scheme = p.allowURLSchemes().find(summary.scheme);
    if (scheme == p.allowURLSchemes().end()) return false;
    if (scheme->second) {
      if (!url) url = ParseURL(value);
      if (!url || !scheme->second(*url)) return false;
    }
  }
  // Written as parsed; a normalised URL is that already.
  if (url) value = SerializeURL(*url);
  if (value.empty()) return false;
  namesHost = summary.namesHost;
  return true;
}

// Whether `value` holds `token` anywhere: a substring test, so that a rel
// the input wrote with the token inside a longer word is left as it is.
bool holds(std::string_view value, std::string_view token) {
  return value.find(token) != std::string_view::npos;
}

// Calls `f` with each token of the space-separated `list`.
template <class F>
void forEachToken(std::string_view list, F&& f) {
  size_t i = 0;
  while (i < list.size()) {
    size_t end = list.find(' ', i);
    if (end == std::string_view::npos) end = list.size();
    if (end > i) f(list.substr(i, end - i));
    i = end + 1;
  }
}

// Whether the space-separated `list` has `token` as one of its tokens.
bool hasToken(std::string_view list, std::string_view token) {
  bool found = false;
  forEachToken(list, [&](std::string_view t) { found = found || t == token; });
  return found;
}

// What link marking adds, worked out once per run from the policy: the rel
// tokens of every link and those of links whose href names a host, in
// order, each once, space-separated.
class LinkMarks {
 public:
  // Out of line, as the other rare paths here: the token loop stays small
  // enough for the compiler to inline its escaping.
  [[gnu::noinline]] explicit LinkMarks(const Policy& p)
      : active_(p.requireNoFollow() ||
                p.requireNoFollowFullyQualifiedLinks() ||
                p.addTargetBlankToFullyQualifiedLinks() ||
                !p.relOnLinks().empty() ||
                !p.relOnFullyQualifiedLinks().empty()),
        targetBlank_(p.addTargetBlankToFullyQualifiedLinks()) {
    if (!active_) return;
    if (p.requireNoFollow()) add(relative_, "nofollow");
    for (const std::string& token : p.relOnLinks()) add(relative_, token);
    if (p.requireNoFollow() || p.requireNoFollowFullyQualifiedLinks()) {
      add(hosts_, "nofollow");
    }
    for (const std::string& token : p.relOnLinks()) add(hosts_, token);
    for (const std::string& token : p.relOnFullyQualifiedLinks()) {
      add(hosts_, token);
    }
  }

  bool active() const { return active_; }

  // Adds the rel tokens and target="_blank" to a link, rewriting an
  // existing rel or target in place. A link is external when one of its
  // hrefs names a host: `hrefsNameHost` when the caller knows, else each
  // href is parsed here.
  [[gnu::noinline]] void mark(std::string_view element,
                              std::vector<Attribute>& attrs,
                              std::optional<bool> hrefsNameHost) const {
    bool hasHref = false;
    bool externalLink = false;
    for (const Attribute& attr : attrs) {
      if (attr.key != "href") continue;
      hasHref = true;
      if (hrefsNameHost) break;
      std::optional<URL> url = ParseURL(attr.value);
      if (url && !url->host.empty()) externalLink = true;
    }
    if (!hasHref) return;
    if (hrefsNameHost) externalLink = *hrefsNameHost;

    const std::string& rel = externalLink ? hosts_ : relative_;
    const bool addTargetBlank = externalLink && targetBlank_;
    const bool isAnchor = element == "a";
    bool relFound = false;
    bool targetFound = false;
    for (Attribute& attr : attrs) {
      if (!rel.empty() && attr.key == "rel") {
        forEachToken(rel, [&attr](std::string_view token) {
          if (holds(attr.value, token)) return;
          attr.value.push_back(' ');
          attr.value.append(token);
        });
        relFound = true;
      } else if (addTargetBlank && isAnchor && attr.key == "target") {
        if (!holds(attr.value, "_blank")) attr.value = "_blank";
        targetFound = true;
      }
    }
    if (!rel.empty() && !relFound) append(attrs, "rel", rel);
    if (isAnchor && addTargetBlank && !targetFound) {
      append(attrs, "target", "_blank");
    }
  }

 private:
  // Built in its place: no temporary attribute to copy and destroy.
  static void append(std::vector<Attribute>& attrs, std::string_view key,
                     std::string_view value) {
    Attribute& attr = attrs.emplace_back();
    attr.key.assign(key);
    attr.value.assign(value);
  }

  static void add(std::string& list, std::string_view token) {
    if (hasToken(list, token)) return;
    if (!list.empty()) list.push_back(' ');
    list.append(token);
  }

  bool active_;
  bool targetBlank_;
  std::string relative_;  // for links without a host
  std::string hosts_;     // for links whose href names a host
};

// The ids of one run: prefixed as the policy asks, and, when it asks for
// unique ids, remembered so that a repeated one can be dropped.
class IdRegistry {
 public:
  // With `remember` false, ids are prefixed but never dropped: for a
  // writer that leaves dropping to the run that reads its output in order.
  explicit IdRegistry(const Policy& p, bool remember = true)
      : p_(p),
        active_(!p.idPrefix().empty() || p.requireUniqueIds()),
        unique_(remember && p.requireUniqueIds()) {}

  // Whether `id` (prefixed) is new, remembering it: false when ids must be
  // unique and an earlier element holds it.
  bool remember(const std::string& id) {
    return !p_.requireUniqueIds() || seen_.insert(id).second;
  }

  // Whether the run does anything to ids or to references to them.
  bool active() const { return active_; }

  // Prefixes the ids, and the headers (ids of header cells) of a table
  // cell, among one element's kept attributes; drops an id that an earlier
  // element already holds when ids must be unique.
  [[gnu::noinline]] void apply(std::string_view element,
                               std::vector<Attribute>& attrs) {
    size_t kept = 0;
    for (size_t i = 0; i < attrs.size(); ++i) {
      Attribute& attr = attrs[i];
      if (attr.key == "id") {
        prefix(attr.value);
        if (unique_ && !seen_.insert(attr.value).second) continue;
      } else if (attr.key == "headers" &&
                 (element == "td" || element == "th")) {
        prefixTokens(attr.value);
      }
      if (kept != i) attrs[kept] = std::move(attr);
      ++kept;
    }
    attrs.resize(kept);
  }

  // An accepted in-page URL ("#x") of a link points at the prefixed id.
  [[gnu::noinline]] void applyToFragment(std::string& url) const {
    if (p_.idPrefix().empty() || url.empty() || url[0] != '#') return;
    if (std::string_view(url).substr(1).starts_with(p_.idPrefix())) return;
    url.insert(1, p_.idPrefix());
  }

 private:
  // An id that already carries the prefix is not prefixed twice.
  void prefix(std::string& id) const {
    if (!p_.idPrefix().empty() && !id.starts_with(p_.idPrefix())) {
      id.insert(0, p_.idPrefix());
    }
  }

  // Each token of a white-space-separated list, prefixed.
  void prefixTokens(std::string& value) const {
    if (p_.idPrefix().empty()) return;
    static constexpr std::string_view kSpace = " \t\n\f\r";
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
      size_t start = value.find_first_not_of(kSpace, i);
      if (start == std::string::npos) start = value.size();
      out.append(value, i, start - i);
      if (start == value.size()) break;
      size_t end = value.find_first_of(kSpace, start);
      if (end == std::string::npos) end = value.size();
      std::string token = value.substr(start, end - start);
      prefix(token);
      out.append(token);
      i = end;
    }
    value = std::move(out);
  }

  const Policy& p_;
  const bool active_;
  const bool unique_;
  std::unordered_set<std::string> seen_;
};

// Keeps, in order, the attributes that the element's rules or the global
// rules take, prefixes and de-duplicates ids as the policy asks, then tests,
// normalises and rewrites URLs and marks links.
void sanitizeAttrs(const Policy& p, std::string_view element,
                   std::vector<Attribute>& attrs, const AttrTable& rules,
                   IdRegistry& ids, const LinkMarks& marks) {
  if (attrs.empty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (takenBy(rules, attrs[i]) || takenBy(p.globalAttrs(), attrs[i])) {
      if (kept != i) attrs[kept] = std::move(attrs[i]);
      ++kept;
    }
  }
  attrs.resize(kept);
  if (ids.active()) ids.apply(element, attrs);
  if (attrs.empty() || !linkable(element)) return;

  // Whether a kept URL names a host, for link marking: known from the
  // parses that accepted the URLs, unless a rewrite changed one of them.
  std::optional<bool> urlsNameHost;
  if (p.requireParseableURLs()) {
    const std::string_view urlKey = urlAttribute(element);
    const bool inPageLinks =
        ids.active() && (element == "a" || element == "area");
    urlsNameHost = false;
    kept = 0;
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (attrs[i].key == urlKey) {
        std::string& url = attrs[i].value;
        bool namesHost = false;
        if (!validURL(p, url, namesHost)) continue;
        // An in-page URL ("#x") names no host, prefixed or not.
        if (inPageLinks) ids.applyToFragment(url);
        if (p.rewriteURL()) {
          const std::string accepted = marks.active() ? url : std::string();
          if (!p.rewriteURL()(element, urlKey, url)) continue;
          if (marks.active() && url != accepted) urlsNameHost.reset();
        }
        if (urlsNameHost && namesHost) urlsNameHost = true;
      }
      if (kept != i) attrs[kept] = std::move(attrs[i]);
      ++kept;
    }
    attrs.resize(kept);
  }

  if (marks.active() && !attrs.empty() &&
      (element == "a" || element == "area" || element == "link")) {
    marks.mark(element, attrs, urlsNameHost);
  }
}

// The allowed elements the input has opened and not yet closed, each with
// whether its start tag was written. An element whose start tag was dropped
// has its own end tag dropped too, and only that one, however much is
// nested inside it; elements without content are never recorded.
class InputNesting {
 public:
  // Whether no element is waiting for its end tag.
  bool empty() const { return entries_.empty(); }

  // `name` is the policy's own key, which outlives the run.
  void open(const std::string& name, bool written) {
    const uint32_t counter = counterOf(&name);
    ++counters_[counter];
    entries_.push_back(Entry{&name, counter, written});
  }

  // Whether the end tag of `name` may go on to be written: false when it
  // ends an element whose start tag was dropped. The element it ends, and
  // whatever the input left open inside it, are forgotten.
  bool close(const std::string& name) {
    if (entries_.empty() || counters_[counterOf(&name)] == 0) return true;
    size_t i = entries_.size();
    while (entries_[--i].name != &name) {
    }
    const bool written = entries_[i].written;
    for (size_t j = i; j < entries_.size(); ++j) --counters_[entries_[j].counter];
    entries_.resize(i);
    return written;
  }

 private:
  struct Entry {
    const std::string* name;
    uint32_t counter;  // index into counters_
    bool written;
  };
  struct Slot {
    const std::string* name = nullptr;
    uint32_t counter = 0;
  };

  // The counter of open entries for `name`, found through an open-addressing
  // table keyed by the name's address: a lookup on every tag, so no
  // general-purpose map, and a name already in it is found inline.
  uint32_t counterOf(const std::string* name) {
    if (!slots_.empty()) {
      for (size_t i = slotOf(name);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].name == name) return slots_[i].counter;
        if (slots_[i].name == nullptr) break;
      }
    }
    return add(name);
  }

  // counterOf for a name not in the table yet: adds it in the first free
  // slot from its own.
  [[gnu::noinline]] uint32_t add(const std::string* name) {
    if (2 * (counters_.size() + 1) > slots_.size()) grow();
    size_t i = slotOf(name);
    while (slots_[i].name != nullptr) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{name, static_cast<uint32_t>(counters_.size())};
    counters_.push_back(0);
    return slots_[i].counter;
  }

  size_t slotOf(const std::string* name) const {
    const uint64_t address = reinterpret_cast<uintptr_t>(name);
    return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 40) &
           (slots_.size() - 1);
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.name == nullptr) continue;
      size_t i = slotOf(s.name);
      while (slots_[i].name != nullptr) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::vector<size_t> counters_;
};

// One run of the token loop over one input, which may arrive in pieces.
// `skipElementContent` is a single flag: the text inside a content-skipping
// element that is not allowed is dropped until the end tag of any such
// element. Every kept tag goes through the balancer, which keeps the output
// well nested. Nothing kept across tokens (the balancer's and the nesting's
// names are the policy's, the rules' and the ids' are copies) points into
// the input, so its bytes may go once the loop has passed them.
class Run {
 public:
  Run(const Policy& p, std::string& out)
      : p_(p), out_(out), balancer_(out), rules_(p), ids_(p), marks_(p) {}

  // Sanitizes the whole of `html`, the rest of the input, and finishes the
  // output. With `release`, the input bytes the loop has passed are given
  // back as it goes.
  void finish(std::string_view html, InputRelease* release = nullptr) {
    tokenizer_.continueWith(html);
    loop<Reading::Whole>(html, release);
  }

  // Sanitizes the tokens at the start of `html` that no byte after it can
  // change, and returns how many bytes they took; the caller hands the rest
  // over again, followed by more. A token that runs up to the end of `html`
  // waits: more input could have made it longer or another token.
  size_t take(std::string_view html) {
    tokenizer_.continueWith(html);
    return loop<Reading::Piece>(html, nullptr);
  }

  // Sanitizes prepared HTML (prepared_html.h) from the start of
  // `prepared`, the input from where the last call stopped on, and returns
  // how many bytes it used, as take does; with `final`, all of it, and
  // finishes the output. kLeftOpen when untrusted HTML in it runs on into
  // what follows it. `switched` as for FinishPreparedHtml.
  size_t prepared(std::string_view prepared, bool switched, bool final);

  static constexpr size_t kLeftOpen = SIZE_MAX;

  // Whether nothing read so far bears on what comes next but the ids seen:
  // the elements still open take any balanced run of tags as it is, no
  // content is skipped, no token or plain HTML is pending.
  // The prepared HTML after such a point may pass unread, and reading may
  // take up again further on. End tags the input still owes for elements
  // whose start tag was dropped do not count: the writer's own end tags,
  // which come after its own start tags in the same block, always meet
  // their own start first.
  bool idle() const {
    return balancer_.takesBalancedRun() && !skipElementContent_ && !plain_ &&
           !tokenizer_.endedInsideToken();
  }

  // Whether the plain HTML after a switch has been read up to where it
  // stands, with no token or raw-text element left open: what follows may
  // be read as prepared HTML again (leavePlain), whatever elements are
  // still open, which the tag stack goes on keeping.
  // Whether no element is open.
  bool closed() const { return balancer_.empty(); }

  bool plainDone() const {
    return plain_ && plainHtml_.empty() && !tokenizer_.endedInsideToken();
  }
  void leavePlain() {
    plain_ = false;
    plainWaitFor_ = 0;
  }

 private:
  enum class Reading {
    Whole,       // the rest of the input
    Piece,       // a piece, more to come
    PlainPiece,  // a piece of plain HTML after a switch, ending where a
                 // block of the writer's does
    Untrusted,  // untrusted HTML amid prepared HTML
  };
  // The token loop. Reading::Untrusted reads `html`, whose first
  // `untrusted` bytes are untrusted HTML and the rest trusted text that
  // carries on its last text run; it returns kLeftOpen when a token other
  // than text reaches past those bytes or ends with the input.
  template <Reading kReading>
  size_t loop(std::string_view html, InputRelease* release,
              size_t untrusted = 0);

  // The parts of prepared HTML.
  void trustedText(std::string_view text, bool switched);
  // The plain HTML after a switch: `rest` with the marks of untrusted HTML
  // taken out, sanitized as take and finish do; returns how many bytes of
  // `rest` it used.
  size_t plainAfterSwitch(std::string_view rest, bool final);
  void trustedTag(std::string_view tag);
  bool untrusted(std::string_view html, size_t untrustedLength);

  const Policy& p_;
  std::string& out_;
  Tokenizer tokenizer_;
  Balancer balancer_;
  InputNesting nesting_;
  elementRulesCache rules_;
  IdRegistry ids_;
  const LinkMarks marks_;
  bool skipElementContent_ = false;
  // After a switch: whether one was met, the plain HTML not yet sanitized,
  // and how long it must be before it is read again (see SanitizingStream).
  bool plain_ = false;
  std::string plainHtml_;
  // Untrusted pieces read together, and the text after them.
  std::string joined_;
  size_t plainWaitFor_ = 0;
};

template <Run::Reading kReading>
size_t Run::loop(std::string_view html, InputRelease* release,
                 size_t untrusted) {
  const Policy& p = p_;
  std::string& out = out_;
  Tokenizer& tokenizer = tokenizer_;
  Balancer& balancer = balancer_;
  bool& skipElementContent = skipElementContent_;
  size_t releaseAt = release ? release->nextPosition() : SIZE_MAX;
  for (;;) {
    if constexpr (kReading == Reading::Whole) {
      if (tokenizer.position() >= releaseAt) [[unlikely]] {
        release->release(tokenizer.position());
        releaseAt = release->nextPosition();
      }
    }
    const Tokenizer::Mark before = tokenizer.mark();
    const TokenType type = tokenizer.next();
    if constexpr (kReading == Reading::Piece ||
                  kReading == Reading::PlainPiece) {
      // A markup token closed by its own end, at the end of a piece that
      // ends where a block does, is whole: what comes next cannot change
      // it. Anything else that reaches the end waits.
      const bool whole = kReading == Reading::PlainPiece &&
                         type != TokenType::EndOfInput &&
                         type != TokenType::Text &&
                         !tokenizer.endedInsideToken();
      if (type == TokenType::EndOfInput ||
          (tokenizer.position() == html.size() && !whole)) {
        tokenizer.restore(before);
        return tokenizer.position();
      }
    }
    if constexpr (kReading == Reading::Untrusted) {
      if (type == TokenType::EndOfInput) {
        return tokenizer.endedInsideToken() ? kLeftOpen : html.size();
      }
      if (type != TokenType::Text && tokenizer.position() > untrusted) {
        return kLeftOpen;
      }
    }
    // Ordinary text is decoded as it is copied, unless the balancer has to
    // see it first.
    if (type == TokenType::Text && !tokenizer.rawText().empty() &&
        !balancer.wantsText()) {
      if (!skipElementContent) appendTextEscaped(out, tokenizer.rawText());
      continue;
    }
    switch (type) {
      case TokenType::EndOfInput:
        balancer.finish();
        return html.size();
      case TokenType::Doctype:
        if (p.allowDocType()) {
          out.append("<!DOCTYPE ");
          out.append(tokenizer.token().data);
          out.push_back('>');
        }
        break;
      case TokenType::Comment:
        break;
      case TokenType::StartTag:
      case TokenType::SelfClosingTag: {
        const bool selfClosing = type == TokenType::SelfClosingTag;
        const elementRules& element = rules_.of(tokenizer.tagName());
        if (element.attrs == nullptr) {
          if (!selfClosing && element.skipContent) skipElementContent = true;
          break;
        }
        const std::string& name = *element.name;
        const bool hasEndTag = !selfClosing && !element.isVoid;
        const std::string_view close = selfClosing ? "/>" : ">";
        // The token is asked for only when there are attributes to check:
        // a bare tag is written from the tokenizer's view of the input.
        const Token* withAttributes = nullptr;
        if (tokenizer.hasAttributes()) {
          Token& token = tokenizer.token();
          sanitizeAttrs(p, name, token.attributes, *element.attrs, ids_,
                        marks_);
          if (!token.attributes.empty()) withAttributes = &token;
        }
        if (withAttributes == nullptr && !element.withoutAttrs) {
          if (hasEndTag) nesting_.open(name, false);
          break;
        }
        const bool written = balancer.start(name, selfClosing, [&] {
          if (withAttributes != nullptr) {
            writeTag(out, withAttributes->data, withAttributes->attributes,
                     "<", close);
          } else {
            writeBareTag(out, tokenizer, "<", close);
          }
        });
        if (hasEndTag) nesting_.open(name, written);
        break;
      }
      case TokenType::EndTag: {
        const elementRules& element = rules_.of(tokenizer.tagName());
        if (element.attrs == nullptr) {
          if (element.skipContent) skipElementContent = false;
          break;
        }
        if (nesting_.close(*element.name)) balancer.end(*element.name);
        break;
      }
      case TokenType::Text:
        if (!skipElementContent) {
          const std::string& text = tokenizer.token().data;
          balancer.text(text);
          appendEscaped(out, text);
        }
        break;
    }
  }
}

namespace {

// The untrusted HTML whose mark ("<\x01" and its length) starts at `lt` of
// `in`: sets `start` and `length` and returns true when mark and HTML are
// all there.
bool untrustedAt(std::string_view in, size_t lt, size_t& start,
                 size_t& length) {
  start = lt + kUntrustedMarkSize;
  if (start > in.size()) return false;
  const uint64_t stated = UntrustedMarkLength(in.data() + lt);
  if (stated > in.size() - start) return false;
  length = static_cast<size_t>(stated);
  return true;
}

}  // namespace

size_t Run::prepared(std::string_view in, bool switched, bool final) {
  if (plain_) return plainAfterSwitch(in, final);
  const char* const s = in.data();
  const size_t n = in.size();
  size_t pos = 0;
  while (pos < n) {
    const void* found = std::memchr(s + pos, '<', n - pos);
    if (found == nullptr) {
      // Text up to the end waits for what comes after it, which could
      // carry a reference or a line ending on.
      if (!final) break;
      trustedText(in.substr(pos), switched);
      pos = n;
      break;
    }
    const size_t lt = static_cast<const char*>(found) - s;
    if (lt > pos) trustedText(in.substr(pos, lt - pos), switched);
    pos = lt;
    if (lt + 1 == n) {
      if (!final) break;
      return kLeftOpen;  // a '<' the writer cut short
    }
    const char mark = s[lt + 1];
    if (mark == '\x01') {
      size_t start, length;
      if (!untrustedAt(in, lt, start, length)) {
        if (!final) break;
        return kLeftOpen;
      }
      // Untrusted pieces with nothing between them are one stretch of the
      // plain HTML, read as one (a run of raw tags, say).
      size_t end = start + length;
      size_t nextStart, nextLength;
      const bool joined = end + 1 < n && s[end] == '<' && s[end + 1] == '\x01' &&
                          untrustedAt(in, end, nextStart, nextLength);
      if (joined) {
        joined_.assign(s + start, length);
        do {
          joined_.append(s + nextStart, nextLength);
          end = nextStart + nextLength;
        } while (end + 1 < n && s[end] == '<' && s[end + 1] == '\x01' &&
                 untrustedAt(in, end, nextStart, nextLength));
      }
      // The trusted text after it belongs to its last text run.
      const void* next = std::memchr(s + end, '<', n - end);
      if (next == nullptr && !final) break;
      const size_t viewEnd = next ? static_cast<const char*>(next) - s : n;
      if (joined) {
        const size_t untrustedLength = joined_.size();
        joined_.append(s + end, viewEnd - end);
        if (!untrusted(joined_, untrustedLength)) return kLeftOpen;
      } else if (!untrusted(in.substr(start, viewEnd - start), length)) {
        return kLeftOpen;
      }
      pos = viewEnd;
    } else if (mark == '\x02') {
      plain_ = true;
      return lt + 2 + plainAfterSwitch(in.substr(lt + 2), final);
    } else {
      const size_t gt = in.find('>', lt);
      if (gt == std::string_view::npos) {
        if (!final) break;
        return kLeftOpen;
      }
      trustedTag(in.substr(lt, gt + 1 - lt));
      pos = gt + 1;
    }
  }
  if (final) balancer_.finish();
  return pos;
}

size_t Run::plainAfterSwitch(std::string_view rest, bool final) {
  const char* const s = rest.data();
  const size_t n = rest.size();
  size_t pos = 0;
  while (pos < n) {
    const void* found = std::memchr(s + pos, '<', n - pos);
    const size_t lt = found ? static_cast<const char*>(found) - s : n;
    plainHtml_.append(s + pos, lt - pos);
    pos = lt;
    if (lt == n) break;
    if (lt + 1 == n) {
      if (!final) break;  // the mark is still to come
      plainHtml_.push_back('<');
      pos = n;
      break;
    }
    const char mark = s[lt + 1];
    if (mark == '\x01') {
      size_t start, length;
      if (!untrustedAt(rest, lt, start, length)) break;
      plainHtml_.append(s + start, length);
      pos = start + length;
    } else if (mark == '\x02') {
      pos = lt + 2;
    } else {
      plainHtml_.push_back('<');
      pos = lt + 1;
    }
  }
  if (final) {
    tokenizer_.continueWith(plainHtml_);
    loop<Reading::Whole>(plainHtml_, nullptr);
    plainHtml_.clear();
  } else if (plainHtml_.size() >= plainWaitFor_) {
    tokenizer_.continueWith(plainHtml_);
    const size_t used = loop<Reading::PlainPiece>(plainHtml_, nullptr);
    plainHtml_.erase(0, used);
    plainWaitFor_ = 2 * plainHtml_.size();
  }
  return pos;
}

void Run::trustedText(std::string_view text, bool switched) {
  if (skipElementContent_) return;
  if (!balancer_.wantsText()) [[likely]] {
    // Plain text that the writer wrote after its switch may stand here.
    if (switched) {
      appendTextEscaped(out_, text);
    } else {
      out_.append(text);
    }
    return;
  }
  Tokenizer tokenizer(text);
  tokenizer.next();
  const std::string& decoded = tokenizer.token().data;
  balancer_.text(decoded);
  appendEscaped(out_, decoded);
}

void Run::trustedTag(std::string_view tag) {
  if (tag[1] == '/') {
    const elementRules& element =
        rules_.of(tag.substr(2, tag.size() - 3));
    if (element.attrs == nullptr) {
      untrusted(tag, tag.size());  // not the writer's to vouch for
      return;
    }
    if (nesting_.close(*element.name)) balancer_.end(*element.name);
    return;
  }
  const bool selfClosing = tag.ends_with("/>");
  // The name ends at a space, a '/' or the '>' (the sanitizer's own form).
  size_t nameEnd = 1;
  while (tag[nameEnd] != ' ' && tag[nameEnd] != '/' && tag[nameEnd] != '>') {
    ++nameEnd;
  }
  const elementRules& element = rules_.of(tag.substr(1, nameEnd - 1));
  if (element.attrs == nullptr) {
    untrusted(tag, tag.size());  // not the writer's to vouch for
    return;
  }
  const std::string& name = *element.name;
  const bool hasEndTag = !selfClosing && !element.isVoid;
  // A repeated id is dropped here, in document order, as the run would drop
  // it; a tag left without attributes then stands only where the element
  // may.
  if (tag[nameEnd] == ' ' && ids_.active() && p_.requireUniqueIds()) {
    const size_t at = tag.find(" id=\"");
    if (at != std::string_view::npos) {
      const size_t valueEnd = tag.find('"', at + 5);
      std::string id;
      appendDecodedAttributeValue(id, tag.substr(at + 5, valueEnd - at - 5));
      if (!ids_.remember(id)) {
        std::string without(tag.substr(0, at));
        without.append(tag.substr(valueEnd + 1));
        if (without.size() == name.size() + 1 + (selfClosing ? 2 : 1) &&
            !element.withoutAttrs) {
          if (hasEndTag) nesting_.open(name, false);
          return;
        }
        const bool written = balancer_.start(name, selfClosing,
                                             [&] { out_.append(without); });
        if (hasEndTag) nesting_.open(name, written);
        return;
      }
    }
  }
  const bool written = balancer_.start(name, selfClosing,
                                       [&] { out_.append(tag); });
  if (hasEndTag) nesting_.open(name, written);
}

bool Run::untrusted(std::string_view html, size_t untrustedLength) {
  // Untrusted HTML that does not open with markup could carry on the text
  // before it, which only the plain HTML would show.
  if (untrustedLength == 0 || html[0] != '<' ||
      !opensMarkup(html.substr(0, untrustedLength), 0)) {
    return false;
  }
  tokenizer_.continueWith(html);
  return loop<Reading::Untrusted>(html, nullptr, untrustedLength) != kLeftOpen;
}

}  // namespace

struct PreparedTagRules::Rules {
  explicit Rules(const Policy& p) : policy(p), elements(p), marks(p) {}
  const Policy& policy;
  elementRulesCache elements;
  const LinkMarks marks;
};

PreparedTagRules::PreparedTagRules(const Policy& policy)
    : rules_(std::make_unique<const Rules>(policy)) {}
PreparedTagRules::~PreparedTagRules() = default;

struct PreparedTagWriter::Ids {
  explicit Ids(const Policy& p) : registry(p, /*remember=*/false) {}
  IdRegistry registry;
};

PreparedTagWriter::PreparedTagWriter(const PreparedTagRules& rules)
    : rules_(*rules.rules_),
      ids_(std::make_unique<Ids>(rules_.policy)) {}
PreparedTagWriter::~PreparedTagWriter() = default;

void PreparedTagWriter::begin(std::string_view name) {
  name_ = name;
  count_ = 0;
}

void PreparedTagWriter::attribute(std::string_view key,
                                  std::string_view htmlValue) {
  if (count_ == attributes_.size()) attributes_.emplace_back();
  Attribute& attr = attributes_[count_++];
  attr.key.assign(key);
  attr.value.clear();
  appendDecodedAttributeValue(attr.value, htmlValue);
}

bool PreparedTagWriter::write(std::string& out, bool selfClosing) {
  const elementRules& element = rules_.elements.of(name_);
  const std::string_view close = selfClosing ? "/>" : ">";
  if (element.attrs != nullptr) {
    // The attributes the sanitizer keeps, as it keeps them; only a
    // repeated id is left to the run, which meets the ids in order.
    kept_.resize(count_);
    for (size_t i = 0; i < count_; ++i) {
      kept_[i].key.assign(attributes_[i].key);
      kept_[i].value.assign(attributes_[i].value);
    }
    sanitizeAttrs(rules_.policy, *element.name, kept_, *element.attrs,
                  ids_->registry, rules_.marks);
    if (!kept_.empty() || element.withoutAttrs) {
      writeTag(out, *element.name, kept_, "<", close);
      bool hasId = false;
      for (const Attribute& attr : kept_) hasId = hasId || attr.key == "id";
      return hasId && rules_.policy.requireUniqueIds();
    }
  }
  // The run decides: an element not allowed, or one the sanitizer drops
  // without attributes, whose end tag goes with it. The tag as plain HTML:
  // the decoded values written back as the sanitizer writes values, which
  // read as the same values.
  plain_.clear();
  writeTag(plain_, name_, std::span<const Attribute>(attributes_.data(), count_),
           "<", selfClosing ? " />" : ">");
  AppendPreparedUntrusted(out, plain_);
  return true;
}

namespace {

// Room for the output of `inputSize` bytes of HTML, made once: the
// sanitizer mostly shrinks what it reads, and an eighth more covers what it
// adds to links.
size_t outputRoom(size_t inputSize) { return inputSize + inputSize / 8 + 16; }

// The whole of `html` in one run.
void sanitize(const Policy& p, std::string_view html, std::string& out,
              InputRelease* release = nullptr) {
  out.reserve(outputRoom(html.size()));
  Run(p, out).finish(html, release);
}

}  // namespace

std::string Policy::Sanitize(std::string_view html) const {
  if (isBlank(html)) return std::string(html);
  std::string out;
  sanitize(*this, html, out);
  return out;
}

std::string Policy::SanitizeReleasingInput(std::string&& html) const {
  std::string input = std::move(html);
  if (isBlank(input)) return input;
  std::string out;
  InputRelease release(input);
  sanitize(*this, input, out, &release);
  return out;
}

struct SanitizingStream::State {
  std::string out;
  Run run;
  explicit State(const Policy& p) : run(p, out) {}
};

SanitizingStream::SanitizingStream(const Policy& policy, size_t expectedSize)
    : state_(std::make_unique<State>(policy)) {
  state_->out.reserve(outputRoom(expectedSize));
}

SanitizingStream::~SanitizingStream() = default;

size_t SanitizingStream::Take(std::string_view html) {
  // Nothing is used before the input is known not to be blank, so what
  // was looked at for that stays at the same offsets.
  for (; !notBlank_ && blankChecked_ < html.size(); ++blankChecked_) {
    notBlank_ = static_cast<unsigned char>(html[blankChecked_]) < 0x80 &&
                unicode::whiteSpaceLength(html, blankChecked_) == 0;
  }
  if (!notBlank_ || html.size() < waitFor_) return 0;
  const size_t used = state_->run.take(html);
  waitFor_ = 2 * (html.size() - used);
  used_ += used;
  return used;
}

std::string SanitizingStream::finish(std::string_view html,
                                     InputRelease* release) {
  // Room for the rest, grown at the rate the policy has made this input
  // grow so far (id prefixes, rel tokens), if it has.
  std::string& out = state_->out;
  size_t rest = html.size();
  if (used_ > 0 && out.size() > used_) {
    rest = static_cast<size_t>(static_cast<double>(rest) *
                               static_cast<double>(out.size()) /
                               static_cast<double>(used_));
  }
  out.reserve(out.size() + outputRoom(rest));
  state_->run.finish(html, release);
  return std::move(out);
}

std::string SanitizingStream::Finish(std::string_view html) {
  if (!notBlank_ && isBlank(html)) return std::string(html);
  return finish(html, nullptr);
}

std::string SanitizingStream::FinishReleasingInput(std::string&& html) {
  std::string input = std::move(html);
  if (!notBlank_ && isBlank(input)) return input;
  InputRelease release(input);
  return finish(input, &release);
}

std::optional<std::string> FinishPreparedHtml(const Policy& policy,
                                              std::string_view prepared,
                                              bool switched) {
  if (isBlank(prepared)) return std::string(prepared);
  std::string out;
  out.reserve(outputRoom(prepared.size()));
  if (Run(policy, out).prepared(prepared, switched, /*final=*/true) ==
      Run::kLeftOpen) {
    return std::nullopt;
  }
  return out;
}

struct PreparedStream::State {
  std::string out;
  Run run;
  explicit State(const Policy& p) : run(p, out) {}
};

PreparedStream::PreparedStream(const Policy& policy, bool& switched,
                               bool& mustRead, bool readAll)
    : state_(std::make_unique<State>(policy)),
      switched_(switched),
      mustRead_(mustRead),
      readAll_(readAll) {}

PreparedStream::~PreparedStream() = default;

void PreparedStream::Edit(std::string& buffer) {
  if (leftOpen_ || buffer.empty()) return;
  const size_t end = buffer.size() - 1;
  // While the writer writes plain HTML, all of it is read, whether or not
  // its switch's mark is in the buffer (the output that held it may have
  // been dropped).
  if (!reading_ && !mustRead_ && !readAll_ && !switched_) {
    done_ = end;
    return;
  }
  read(buffer, end, /*final=*/false);
}

void PreparedStream::read(std::string& buffer, size_t end, bool final) {
  mustRead_ = false;
  std::string& out = state_->out;
  out.clear();
  const std::string_view region(buffer.data() + done_, end - done_);
  out.reserve(outputRoom(region.size()));
  const size_t used = state_->run.prepared(region, switched_, final);
  if (used == Run::kLeftOpen) {
    leftOpen_ = true;
    return;
  }
  buffer.replace(done_, used, out);
  done_ += out.size();
  if (final) return;
  // Plain HTML read to the end with no token left open: the writer goes
  // back to prepared HTML.
  if (used == region.size() && state_->run.plainDone()) {
    state_->run.leavePlain();
    switched_ = false;
  }
  reading_ = readAll_ || used < region.size() || !state_->run.idle();
}

std::optional<std::string> PreparedStream::Finish(std::string&& buffer) {
  if (leftOpen_) return std::nullopt;
  // Elements the input left open are closed at the end.
  if (reading_ || mustRead_ || readAll_ || switched_ ||
      !state_->run.closed()) {
    read(buffer, buffer.size(), /*final=*/true);
    if (leftOpen_) return std::nullopt;
  }
  return std::move(buffer);
}

std::string Policy::SanitizeBytes(std::string_view html) const {
  return Sanitize(html);
}

std::string Policy::SanitizeReader(std::istream& html) const {
  std::string input;
  char chunk[1 << 16];
  while (html.read(chunk, sizeof chunk) || html.gcount() > 0) {
    input.append(chunk, static_cast<size_t>(html.gcount()));
  }
  // A failing reader loses everything, even what was already read.
  if (html.bad()) return std::string();
  std::string out;
  sanitize(*this, input, out);
  return out;
}

}  // namespace sanitizer
