/*
 * Turns the screen files of a folder into the text of a C++ module. The matching files are all
 * read before a line is written, and the first one that fails ends the work with its error, so the
 * text never covers only some of them. The parts are then built from that one list, in its order.
 * They refer to each other by name only, so constants, cases and handlers agree because the same
 * naming functions serve them all.
 */
#include "frontpanel/handler_code.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace farnolia {

namespace {

constexpr std::size_t kClosingRuleLength = 65;

std::string withoutExtension(const std::string& fileName) {
  // Cuts four characters whatever they are. The min keeps a shorter name from wrapping the
  // unsigned subtraction: "abc" gives an empty text.
  return fileName.substr(0, fileName.size() - std::min<std::size_t>(4, fileName.size()));
}

std::string upperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string capitalised(std::string word) {
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A word is empty where two blanks meet or the text begins or ends with one; it has no first
  // letter to change.
  if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}

// A C++ string literal of the text.
std::string quoted(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

struct TakenScreen {
  std::string fileName;
  ScreenRecord record;
};

std::string declarations() {
  // The array is one longer than the last handle, so that handle is itself a valid index.
  return "// Screen file names by screen handle.\n"
         "std::array<std::string, " + std::to_string(kLastScreenHandle + 1) + "> kpScreenNames;\n"
         "std::int16_t currentScreen;\n"
         "std::int16_t savedScreen;\n\n";
}

std::string constants(const std::vector<TakenScreen>& screens) {
  std::string text;
  for (const TakenScreen& screen : screens) {
    text += "constexpr std::int16_t " + enumNameOf(screen.fileName) + " = " +
            handleOfRecord(screen.record) + ";\n";
  }
  return text + "\n";
}

std::string dispatcher(const std::vector<TakenScreen>& screens) {
  // A key code that gives button 0 passes the enable test, since buttonEnable answers "" for it,
  // and then matches no case in the handler.
  std::string text =
      "void ktInputHandler1() {\n"
      "  const std::int16_t buttonNum = convertToButtonNum(keystate);\n"
      "  if (frontPanel.buttonEnable(buttonNum) == \"0\") return;\n"
      "  switch (currentScreen) {\n";
  for (const TakenScreen& screen : screens) {
    text += "    case " + enumNameOf(screen.fileName) + ":\n"
            "      " + handlerNameOf(screen.fileName) + "(buttonNum);\n"
            "      break;\n";
  }
  return text + "  }\n}\n\n";
}

std::string screenNamesInit(const std::vector<TakenScreen>& screens) {
  std::string text = "void kpScreenNamesInit() {\n";
  for (const TakenScreen& screen : screens) {
    text += "  kpScreenNames[" + enumNameOf(screen.fileName) + "] = " + quoted(screen.fileName) +
            ";\n";
  }
  return text + "}\n\n";
}

std::string screenLoader() {
  return "void loadktScreen(std::int16_t enumVal) {\n"
         "  currentScreen = enumVal;\n"
         "  frontPanel.loadME(enumVal, kpScreens);\n"
         "}\n";
}

}  // namespace

std::string joinCapitalised(const std::string& text) {
  if (text.find(' ') == std::string::npos) return text;
  std::string joined;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    // At the last word blank is npos, and substr cuts the huge count to the end of the text. For
    // "main menu" the passes take "main" from 0 and "menu" from 5.
    joined += capitalised(text.substr(start, blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return joined;
}

std::string enumNameOf(const std::string& fileName) {
  // "Main Menu.txt" becomes "Main Menu", "MainMenu" and last "enumMAINMENU"; the prefix stays in
  // lower case.
  return "enum" + upperAscii(joinCapitalised(withoutExtension(fileName)));
}

std::string handlerNameOf(const std::string& fileName) {
  return "kTra" + joinCapitalised(withoutExtension(fileName));
}

const std::string& handleOfRecord(const ScreenRecord& record) {
  return record[screenfield::kHandle];
}

std::string makeKeyLine(const std::string& value) {
  if (value.empty()) return {};
  // The value alone decides the statement, not the field it came from: "Main Menu.txt" gives a
  // load of enumMAINMENU, "cut thread" the call CutThread();.
  if (value.find(".txt") != std::string::npos) return "loadktScreen(" + enumNameOf(value) + ");";
  return joinCapitalised(value) + "();";
}

std::string makeScreenSub(const std::string& handlerName, const ScreenRecord& record) {
  std::string text = "void " + handlerName + "(std::int16_t buttonNum) {\n"
                     "  switch (buttonNum) {\n";
  for (int n = 1; n <= 8; ++n) {
    text += "    case " + std::to_string(n) + ":\n";
    // The procedure comes before the screen, so the generated key acts first and loads its screen
    // after. With both fields empty the case holds only its break.
    for (const std::size_t field : {screenfield::keyProc(n), screenfield::keyScreen(n)}) {
      if (const std::string line = makeKeyLine(record[field]); !line.empty()) {
        text += "      " + line + "\n";
      }
    }
    text += "      break;\n";
  }
  return text + "  }\n}\n\n";
}

HandlerCode makeHandlerCode(const std::filesystem::path& folder, const std::string& filter) {
  HandlerCode code;
  std::error_code ec;
  // With the error code passed, a folder that cannot be examined answers false here instead of
  // throwing.
  if (!std::filesystem::is_directory(folder, ec)) {
    code.error = ScreenFileError{folder.string(), 0, "the screen folder is missing"};
    return code;
  }
  std::vector<TakenScreen> screens;
  for (const std::string& name : screenFileNames(folder)) {
    // The filter matches anywhere in the name, so "Done.txt" also takes "Pattern Done.txt".
    if (name.find(filter) == std::string::npos) continue;
    ScreenFileResult file = readScreenFile(folder, name);
    if (!file.record) {
      code.error = std::move(file.error);
      return code;
    }
    screens.push_back({name, std::move(*file.record)});
  }
  code.text = declarations() + constants(screens) + dispatcher(screens) +
              screenNamesInit(screens);
  for (const TakenScreen& screen : screens) {
    code.text += makeScreenSub(handlerNameOf(screen.fileName), screen.record);
  }
  code.text += screenLoader() + "// " + std::string(kClosingRuleLength, '=') + "\n";
  return code;
}

}  // namespace farnolia
