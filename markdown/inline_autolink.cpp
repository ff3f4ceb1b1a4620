// The '<' handler (inline HTML tags and links in angle brackets) and the ':'
// handler (bare URLs in running text).
#include <re2/re2.h>

#include <string>

#include "markdown/bytes.h"
#include "markdown/inline_scan.h"
#include "markdown/links.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

constexpr size_t npos = inlineScan::npos;

// A URL as written in an anchor element.
constexpr std::string_view urlRe =
    R"(((https?|ftp):\/\/|\/)[-A-Za-z0-9+&@#\/%?=~_|!:,.;\(\)]+)";

// An anchor element in one exact shape, at the start of the text:
// <a href="URL"> or <a href="URL" title="T">, the URL again, </a>.
const re2::RE2& anchorRe() {
  static const re2::RE2 re = [] {
    std::string pattern = "^(<a\\shref=\"";
    pattern += urlRe;
    pattern += "\"(\\stitle=\"[^\"<>]+\")?\\s?>";
    pattern += urlRe;
    pattern += "<\\/a>)";
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);  // bytes
    return re2::RE2(pattern, options);
  }();
  return re;
}

bool isEndOfLink(unsigned char c) { return isspace(c) || c == '<'; }

// True when link[0, linkEnd) ends with "&", two to five lower-case letters
// and ";": the last match of htmlEntity in it ends at linkEnd.
bool linkEndsWithEntity(std::string_view link, size_t linkEnd) {
  re2::StringPiece rest(link.data(), linkEnd);
  size_t lastEnd = npos;
  while (re2::RE2::FindAndConsume(&rest, htmlEntity())) {
    lastEnd = static_cast<size_t>(rest.data() - link.data());
  }
  return lastEnd == linkEnd;
}

// Bytes from the '@' through the closing '>' of an e-mail address in angle
// brackets, or 0.
size_t isMailtoAutoLink(std::string_view data) {
  int ats = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = data[i];
    if (isalnum(c) || c == '-' || c == '.' || c == '_') continue;
    if (c == '@') {
      ++ats;
      continue;
    }
    if (c == '>') return ats == 1 ? i + 1 : 0;
    return 0;
  }
  return 0;
}

// Length of the tag or link in angle brackets at text[at], both brackets
// included, or 0; `kind` says which automatic link it is, if any.
size_t tagLength(inlineScan& scan, size_t at, int& kind) {
  std::string_view data = scan.text().substr(at);
  const size_t n = data.size();
  if (n < 3 || data[0] != '<') return 0;
  size_t i = data[1] == '/' ? 2 : 1;
  if (!isalnum(data[i])) return 0;
  kind = LinkTypeNotAutolink;

  // A scheme, or the local part of an e-mail address.
  while (i < n && (isalnum(data[i]) || data[i] == '.' || data[i] == '+' ||
                   data[i] == '-')) {
    ++i;
  }
  if (i > 1 && i < n && data[i] == '@') {
    if (size_t j = isMailtoAutoLink(data.substr(i)); j > 0) {
      kind = LinkTypeEmail;
      return i + j;
    }
  }
  if (i > 2 && i < n && data[i] == ':') {
    kind = LinkTypeNormal;
    ++i;
  }
  if (i >= n) {
    kind = LinkTypeNotAutolink;
    return 0;
  }
  if (kind == LinkTypeNormal) {
    const size_t j = i;
    i = scan.scanUnescaped(stopSet::tagUrl, at + i) - at;
    if (i >= n) return 0;
    if (data[i] == '>' && i > j) return i + 1;
    kind = LinkTypeNotAutolink;
  }
  // Any other tag runs to the next '>'.
  i = scan.next('>', at + i) - at;
  if (i >= n) return 0;
  return i + 1;
}

}  // namespace

size_t leftAngle(parser& p, Buffer& out, std::string_view data,
                 size_t offset) {
  int kind = LinkTypeNotAutolink;
  const size_t end = tagLength(*p.scan, offset, kind);
  if (end > 2) {
    if (kind != LinkTypeNotAutolink) {
      Buffer address;
      unescapeText(address, data.substr(offset + 1, end - 2));
      if (!address.empty()) p.r->AutoLink(out, address, kind);
    } else {
      p.r->RawHtmlTag(out, data.substr(offset, end));
    }
  }
  return end;
}

size_t autoLink(parser& p, Buffer& out, std::string_view data, size_t offset) {
  inlineScan& scan = *p.scan;
  if (p.insideLink || offset + 2 >= data.size() || data[offset + 1] != '/' ||
      data[offset + 2] != '/') {
    return 0;
  }

  // An anchor element written in the text: its opening tag went out raw, so
  // its text is copied as it stands rather than linked again.
  const size_t lt = scan.prev('<', offset);
  const size_t anchorStart = lt == npos ? 0 : lt;
  const size_t k = offset - anchorStart;
  size_t anchorLength = npos;
  if (data[anchorStart] == '<') {
    anchorLength = scan.recall(memoSlot::anchorMatch, anchorStart);
    if (anchorLength == inlineScan::unknown) {
      anchorLength = npos;
      re2::StringPiece match;
      if (anchorRe().Match(data.substr(anchorStart), 0,
                           data.size() - anchorStart, re2::RE2::ANCHOR_START,
                           &match, 1)) {
        anchorLength = match.size();
      }
      scan.remember(memoSlot::anchorMatch, anchorStart, anchorLength);
    }
  }
  if (anchorLength != npos && anchorLength > k) {
    out.append(data.substr(offset, anchorLength - k));
    return anchorLength - k;
  }

  // The scheme: the letters just before the ':', at most six of them.
  size_t letters = 0;
  while (letters < 8 && letters < offset &&
         isletter(data[offset - letters - 1])) {
    ++letters;
  }
  if (letters > 6) return 0;
  const size_t start = offset - letters;
  std::string_view candidate = data.substr(start);
  if (!isSafeLink(candidate)) return 0;

  size_t linkEnd = 0;
  while (linkEnd < candidate.size() && !isEndOfLink(candidate[linkEnd])) {
    ++linkEnd;
  }
  // Punctuation that more likely ends the sentence than the URL.
  if ((candidate[linkEnd - 1] == '.' || candidate[linkEnd - 1] == ',') &&
      candidate[linkEnd - 2] != '\\') {
    --linkEnd;
  }
  if (candidate[linkEnd - 1] == ';' && candidate[linkEnd - 2] != '\\' &&
      !linkEndsWithEntity(candidate, linkEnd)) {
    --linkEnd;
  }
  const unsigned char last = candidate[linkEnd - 1];
  if ((last == ')' || last == ']' || last == '}' || last == '"' ||
       last == '\'') &&
      scan.closerHasOpener(start + linkEnd - 1)) {
    --linkEnd;
  }

  // The scheme letters already went out as text.
  if (out.size() >= letters) out.resize(out.size() - letters);
  Buffer address;
  unescapeText(address, candidate.substr(0, linkEnd));
  if (!address.empty()) p.r->AutoLink(out, address, LinkTypeNormal);
  return linkEnd - letters;
}

}  // namespace markdown
