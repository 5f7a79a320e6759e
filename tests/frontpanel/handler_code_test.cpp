// The key-dispatch text written from the screen files: the names it derives, the whole text
// for a small folder, and, over the shipped screen files, agreement with the program's key table.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "frontpanel/handler_code.h"
#include "frontpanel/key_dispatch.h"
#include "platform/program_folder.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Checks the generated text in two ways. For a small temporary folder the whole text is compared
// as one string, built from the fixed pieces below with the expected constants, cases and handlers
// between them. For the shipped screen files the text is parsed back into constants and per-key
// statements, which are then held against the bindings the program looks up at run time. Both ways
// depend on the exact indentation and line ends of the generated text, so a change of layout there
// needs a matching change here.
const std::string kFrameStart =
    "// Screen file names by screen handle.\n"
    "std::array<std::string, 201> kpScreenNames;\n"
    "std::int16_t currentScreen;\n"
    "std::int16_t savedScreen;\n\n";

// Left open inside the switch, so each expected text adds its own cases and the closing braces.
const std::string kDispatcherStart =
    "void ktInputHandler1() {\n"
    "  const std::int16_t buttonNum = convertToButtonNum(keystate);\n"
    "  if (frontPanel.buttonEnable(buttonNum) == \"0\") return;\n"
    "  switch (currentScreen) {\n";

const std::string kFrameEnd =
    "void loadktScreen(std::int16_t enumVal) {\n"
    "  currentScreen = enumVal;\n"
    "  frontPanel.loadME(enumVal, kpScreens);\n"
    "}\n"
    "// =================================================================\n";

TEST(HandlerCode, DerivesNames) {
  const std::pair<const char*, const char*> joined[] = {
      {"main menu", "MainMenu"}, {"SET speed up", "SetSpeedUp"}, {"mainMenu", "mainMenu"},
      {"a  b", "AB"},            {" x", "X"},                    {"q", "q"},
      {"start sewing", "StartSewing"}, {"", ""},
  };
  // Spaces split the words and vanish, even doubled or leading ones; "SET speed up" also shows the
  // later letters of a word lowered. Text without a space stays as it is, so "mainMenu" keeps its
  // small m.
  for (const auto& [text, expected] : joined) EXPECT_EQ(joinCapitalised(text), expected) << text;
  // The first two files share a constant but not a handler: the constant drops case and spaces,
  // while the handler keeps the joined words' own case.
  const std::array<const char*, 3> names[] = {
      {"Main Menu.txt", "enumMAINMENU", "kTraMainMenu"},
      {"mainmenu.txt", "enumMAINMENU", "kTramainmenu"},
      {"Two Points Fill.txt", "enumTWOPOINTSFILL", "kTraTwoPointsFill"},
  };
  for (const auto& [file, enumName, handler] : names) {
    EXPECT_EQ(enumNameOf(file), enumName);
    EXPECT_EQ(handlerNameOf(file), handler);
  }
  EXPECT_EQ(makeKeyLine(""), "");
  EXPECT_EQ(makeKeyLine("sewing.txt"), "loadktScreen(enumSEWING);");
  EXPECT_EQ(makeKeyLine("show help"), "ShowHelp();");
}

TEST(HandlerCode, WritesTheWholeModuleForAFolder) {
  TempFolder folder;
  // Key 1 has both an action and a screen, key 2 only a screen, and keys 3 to 8 nothing. No
  // sewing.txt exists in the folder, yet its constant is still written in the load call.
  folder.write("main menu.txt",
               "HANDLE::3\r\nKEY1PROC::start sewing\r\nKEY1SCREEN::sewing.txt\r\n"
               "KEY2SCREEN::main menu.txt\r\nENDOFFILE\r\n");
  folder.write("notes.md", "not a screen");
  const HandlerCode all = makeHandlerCode(folder.path(), ".txt");
  ASSERT_FALSE(all.error.has_value());
  std::string emptyCases;
  // Unbound keys still get a case holding only a break, so a handler has eight cases.
  for (int n = 3; n <= 8; ++n) emptyCases += "    case " + std::to_string(n) + ":\n      break;\n";
  EXPECT_EQ(all.text, kFrameStart +
                          "constexpr std::int16_t enumMAINMENU = 3;\n\n" +
                          kDispatcherStart +
                          "    case enumMAINMENU:\n"
                          "      kTraMainMenu(buttonNum);\n"
                          "      break;\n"
                          "  }\n}\n\n"
                          "void kpScreenNamesInit() {\n"
                          "  kpScreenNames[enumMAINMENU] = \"main menu.txt\";\n"
                          "}\n\n"
                          "void kTraMainMenu(std::int16_t buttonNum) {\n"
                          "  switch (buttonNum) {\n"
                          "    case 1:\n"
                          "      StartSewing();\n"
                          "      loadktScreen(enumSEWING);\n"
                          "      break;\n"
                          "    case 2:\n"
                          "      loadktScreen(enumMAINMENU);\n"
                          "      break;\n" +
                          emptyCases + "  }\n}\n\n" + kFrameEnd);

  // A filter that matches no file still gives the full frame, with an empty switch and no
  // constants.
  const HandlerCode none = makeHandlerCode(folder.path(), "sewing.txt");
  EXPECT_EQ(none.text, kFrameStart + "\n" + kDispatcherStart + "  }\n}\n\n" +
                           "void kpScreenNamesInit() {\n}\n\n" + kFrameEnd);

  // One unreadable screen file leaves the whole text empty, although main menu.txt beside it is
  // still good.
  folder.write("broken.txt", "HANDLE::4\r\n");
  const HandlerCode broken = makeHandlerCode(folder.path(), ".txt");
  EXPECT_EQ(broken.text, "");
  ASSERT_TRUE(broken.error.has_value());
  EXPECT_EQ(broken.error->fileName, "broken.txt");
  EXPECT_TRUE(makeHandlerCode(folder / "missing", ".txt").error.has_value());
}

// The generated module read back: its constants, and the statements of every case of every
// screen's key handler.
struct GeneratedModule {
  std::map<std::string, int> constants;
  // In the order of the dispatcher's cases, with repeats kept so that the count shows them.
  std::vector<std::string> dispatchedHandlers;
  // Handler name, then button number, then the statements in order without their semicolons.
  std::map<std::string, std::map<int, std::vector<std::string>>> handlers;
};

// Reads line by line, with current naming the key handler being read and empty outside one. That
// state tells the dispatcher's calls from the statements of a key's case, since both are indented
// by six spaces.
GeneratedModule readModule(const std::string& text) {
  GeneratedModule module;
  const std::regex constant(R"(^constexpr std::int16_t (\w+) = (\d+);$)");
  const std::regex dispatched(R"(^      (kTra\w+)\(buttonNum\);$)");
  const std::regex handler(R"(^void (kTra\w+)\(std::int16_t buttonNum\) \{$)");
  // A single digit only, so the dispatcher's cases, labelled with constants, do not match.
  const std::regex keyCase(R"(^    case (\d):$)");
  const std::regex statement(R"(^      (\S.*);$)");
  std::string current;
  int key = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, constant)) {
      module.constants[m[1]] = std::stoi(m[2]);
    } else if (current.empty() && std::regex_match(line, m, dispatched)) {
      module.dispatchedHandlers.push_back(m[1]);
    } else if (std::regex_match(line, m, handler)) {
      current = m[1];
    } else if (!current.empty() && std::regex_match(line, m, keyCase)) {
      key = std::stoi(m[1]);
      // The bare subscript creates the key's entry even when no statement follows; the count of
      // eight and the lookup by key rely on it.
      module.handlers[current][key];
    } else if (!current.empty() && line != "      break;" && std::regex_match(line, m, statement)) {
      module.handlers[current][key].push_back(m[1]);
    } else if (line == "}") {
      // Only a brace in the first column ends a function; the switch's own brace is indented.
      current.clear();
    }
  }
  return module;
}

TEST(HandlerCode, AgreesWithTheKeyTableOverTheShippedScreens) {
  const fs::path shipped = installedProgramTemplate() / "supt" / "Resources";
  const HandlerCode code = makeHandlerCode(shipped, ".txt");
  ASSERT_FALSE(code.error.has_value()) << describeScreenFileError(*code.error);
  const GeneratedModule module = readModule(code.text);

  std::map<int, std::string> enumOfHandle;
  for (const auto& [name, handle] : module.constants) enumOfHandle[handle] = name;
  std::map<int, std::string> handlerOfHandle;
  // Handler names come from the file names again, because a constant has lost the case and word
  // breaks they need.
  for (const std::string& name : screenFileNames(shipped)) {
    handlerOfHandle[readScreenFile(shipped, name).handle] = handlerNameOf(name);
  }
  const std::span<const std::int16_t> screens = handledScreens();
  // The loop below goes only from the table to the text; the equal counts catch a screen file the
  // table does not handle.
  ASSERT_EQ(module.constants.size(), screens.size());
  ASSERT_EQ(module.dispatchedHandlers.size(), screens.size());
  for (const std::int16_t screen : screens) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    ASSERT_TRUE(enumOfHandle.contains(screen));
    // A handle without a file yields an empty name here, which matches no handler and fails the
    // next check.
    const auto handler = module.handlers.find(handlerOfHandle[screen]);
    ASSERT_NE(handler, module.handlers.end());
    ASSERT_EQ(handler->second.size(), 8u);
    for (int key = 1; key <= 8; ++key) {
      std::vector<std::string> expected;
      // Without a binding the expected list stays empty. With one, the action comes before the
      // screen load, the order the generated case must keep.
      if (const KeyBinding* binding = findKeyBinding(screen, key)) {
        if (binding->action != nullptr) expected.push_back(std::string(binding->action) + "()");
        if (binding->nextScreen != kNoScreen) {
          expected.push_back("loadktScreen(" + enumOfHandle.at(binding->nextScreen) + ")");
        }
      }
      EXPECT_EQ(handler->second.at(key), expected) << "key " << key;
    }
  }
}

}  // namespace
}  // namespace farnolia
