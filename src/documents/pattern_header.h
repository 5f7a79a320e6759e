#pragma once

// The header text of a pattern-with-header file: tagged text naming the pattern, its artist and
// its copyright, with the password check of a protected pattern. The password itself is never
// stored: the element holds a salted one-way hash, scrambled so that it reads as decimal numbers
// separated by ":".

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

inline constexpr const char* kHeaderAborted = "ABORTED";

// The last header built by the header dialog, the header of the last .tpx file read, or
// "ABORTED" after the dialog's Cancel.
extern std::string patternHeaderText;

// What the header dialog holds when OK is pressed.
struct PatternHeaderFields {
  std::string title;
  std::string artist;
  std::string copyright;
  bool passwordProtection = true;
  std::string password;
};

// HEADER( QTY("1"), HEADER1( TITLE, ARTIST, COPYRIGHT, PASSWORD ) ), nothing between the
// elements. PASSWORD holds scrambleHeaderPassword(password) when protected, else nothing.
std::string buildPatternHeader(const PatternHeaderFields& fields);

// A fresh salt, a one-way hash of salt and password, passed through scrambleText.
std::string scrambleHeaderPassword(const std::string& password);

// True when the header's PASSWORD element is not empty.
bool headerIsPasswordProtected(const std::string& header);
// True when the header is not protected, or the password matches its stored hash. A stored
// value that cannot be read matches no password.
bool headerPasswordMatches(const std::string& header, const std::string& password);

// Shows the Pattern Header dialog modally (fresh, its Copyright field holding the prefill) and
// leaves its result in patternHeaderText: the header on OK, "ABORTED" on Cancel or the close box.
void showPatternHeaderDialog(const std::string& copyrightPrefill);

// Where salts come from: 8 random bytes a call. Null restores the clock-seeded default; tests
// install fixed bytes.
void setHeaderSaltSource(std::function<std::uint64_t()> draw);

// The SHA-256 digest of the bytes, as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& bytes);

}  // namespace farnolia
