#pragma once

// From a key of the display board to its effect: the key code becomes a button number, a
// disabled key is ignored, and the key table of the screen shown gives the key's action (with
// no argument, a fixed one or the pressed key's number) and the screen shown after it.
// The actions are installed by name by the working areas that own them; a key whose action is
// not installed runs nothing but still leads to its next screen.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace farnolia {

// The screen shown (its handle in kpScreens); 58, the idle screen, until the remote display
// starts.
extern std::int16_t currentScreen;
// Where the help screen returns to.
extern std::int16_t savedScreen;
// Where the option, margin, ruler, information and bobbin screens return to.
extern double returnScreen;

inline constexpr std::int16_t kNoScreen = -1;
inline constexpr std::int16_t kIdleScreen = 58;

enum class KeyArgument { none, pressedKey, fixed };

// One key of one screen in the key table.
struct KeyBinding {
  std::int16_t screen;
  std::int16_t key;
  const char* action;  // nullptr: no action
  KeyArgument argument;
  std::int16_t fixedArgument;
  std::int16_t nextScreen;  // kNoScreen: the handler loads no screen
};

// The whole key table, ordered by screen and key.
std::span<const KeyBinding> keyTable();
// The screens the dispatcher handles (sorted).
std::span<const std::int16_t> handledScreens();
// The binding of that key on that screen, or nullptr.
const KeyBinding* findKeyBinding(int screen, int key);

// An action gets the key number (the pressed key or the table's fixed argument; 0 when it
// takes none) and may change it.
using KeyAction = std::function<void(std::int16_t& key)>;
// Installs (or, with an empty function, removes) the action of that name.
void setKeyAction(const std::string& name, KeyAction action);
void clearKeyActions();

// 1..8 for the key codes 1, 2, 4 .. 128; 0 for any other code (two keys at once, not a
// number).
std::int16_t convertToButtonNum(const std::string& code);

// Dispatches the key in keystate on currentScreen (what ktInputHandler1 runs). The action runs
// with the machine marked busy. A key pressed while nothing runs starts afresh (a stop left
// asked is forgotten); when its action or its next screen draws a screen, the keys pressed
// until the action has ended and that screen stands whole go no further. While the machine
// window leaves the machine (leavingTheMachine), a key only asks what runs to stop.
void dispatchKey();
// What a key read under a KeysOnlyStopScope is to the presses around it: a stop (the carriage
// moves, or has just stood, for the screen's action), a key kept to act after the action, or a
// key that goes no further (one of a burst of presses when a burst goes on).
enum class KeysTaken { asStops, forAfter, asNothing };
// While one exists, a key read from the display board runs `stop` instead of the action the
// table gives it: the carriage moves for an action of the screen shown, whose keys would start
// other actions in the middle of it.
class KeysOnlyStopScope {
 public:
  explicit KeysOnlyStopScope(std::function<void()> stop, KeysTaken taken = KeysTaken::asStops);
  ~KeysOnlyStopScope();
  KeysOnlyStopScope(const KeysOnlyStopScope&) = delete;
  KeysOnlyStopScope& operator=(const KeysOnlyStopScope&) = delete;

 private:
  std::function<void()> previous_;
  KeysTaken previousTaken_;
};

// Keys pressed while a key's action drew another screen (a run, with its stop or its end), or
// before the screen the key led to stood whole, were pressed on a screen going away or not yet
// whole; keys pressed while the action had the machine act (a cut, a jog, the head's check)
// were pressed before the operator could see where it left the machine. Either way they are
// read here and go no further, never taken afterwards as keys of the screen then shown
// (Resume seconds after a Cut Thread, Sew Again). Keys pressed while the screen shown stayed,
// whole, and the machine was not asked to act, are acted on in turn. After a stop they were
// pressed to stop: they are of its burst.
void dropKeysPressedMeanwhile(KeysTaken taken);

// A quilter who wants the machine to stop presses again and again, whatever the labels say, and
// goes on a moment after the screen that follows the stop (SEWING STOPPED, the resume point
// screen after a trace, the screen a jog was pressed on) has put Resume or a key that moves the
// carriage where Stop was. Once a key was taken as a stop (a Stop key of the run, the traces or
// manual stitching; any key while the carriage moves for a screen's action, in the moment
// after a trace, or while held labels are drawn), each press that comes within kStopBurstGapMs
// of the press before it is one of the same burst and is taken as the stop again, whatever
// its key (a Stop key stops as labelled): nothing acts, and the footer says so
// (kStopBurstFooter) from the moment the screen's keys stand while it does. The burst ends when no press came for
// that long: the footer the burst covered comes back, and a key acts as its label says.
// A press is of the burst when it came within the gap of the burst's last press (by when their
// messages came: a press read late, behind the link's work or a poll after it came, is no later
// for it) and is read while the burst goes on (within the gap of the last press's read: the key
// poll reads every kKeyPollMs, a read up to a display frame late, so presses 500 ms apart are
// read up to some 800 ms apart). A press that came the gap after the burst's last acts.
inline constexpr std::int64_t kStopBurstGapMs = 950;
inline constexpr const char* kStopBurstFooter = "STOP TAKEN, PAUSE";
// Whether presses still count as the stop of a burst.
bool stopBurstGoesOn();
// The footer a screen gets back after the work that a stop cut short (a jog's): its own, or
// kStopBurstFooter while presses count as the stop (its own would invite a press that only
// stops), the screen's own coming back as the burst ends.
void showFooterAfterAStop(const std::string& ownFooter);
// A key read under a KeysOnlyStopScope that left open what it is (KeysTaken::asNothing) turned
// out to have stopped the carriage: it begins a burst, or is one more press of the burst, the
// burst's gap counted from readAt, when the press was read, and cameAt, when its message came.
void takeThePressAsAStopAfterAll(std::int64_t readAt, std::int64_t cameAt);
// Whether a KeysOnlyStopScope (or KeysWaitForTheActionScope) decides what a key read now does.
bool keyScopeInForce();
// While one exists, a key read from the display board does not act at once: the machine does
// work of its own behind the screen shown (the thread cut), whose labels stand. The first key
// the screen acts on is kept, its label drawn inverted, and acts as pressed on that screen once
// the action under way has ended, if the screen still stands and no stop was asked meanwhile (a
// close of the window, leaving the remote display, a fault: the kept key goes with it); a key
// after it goes no further, the footer saying that one waits already (kKeyKeptAlreadyFooter).
class KeysWaitForTheActionScope {
 public:
  KeysWaitForTheActionScope();
  ~KeysWaitForTheActionScope();
  KeysWaitForTheActionScope(const KeysWaitForTheActionScope&) = delete;
  KeysWaitForTheActionScope& operator=(const KeysWaitForTheActionScope&) = delete;

 private:
  KeysOnlyStopScope keep_;
};
// A key's action with the carriage standing or moved by the key itself (a jog, a placement
// point read): the keys pressed while it runs wait for it (KeysWaitForTheActionScope), and the
// first of them, or one pressed as it ends, acts once it is done, so that a key pressed again
// is taken, never dropped unseen. An action that returns false was refused: the key kept goes
// without acting, as it was pressed to go on from what the refusal stopped.
void actKeepingTheNextKey(const std::function<bool()>& action);
// While one exists, a stop's work goes on behind the stopped screen with the carriage standing
// (the 8-series head checked for seconds): its labels are drawn (keys held back so far come),
// and a key it acts on, pressed once the stop's burst of presses is over, is no stop but kept,
// its label inverted and the footer saying so (`keptFooter`), to act as pressed once the
// action under way has ended, as one pressed while the machine cuts does; a key after it goes
// no further, the footer turning between kKeyKeptAlreadyFooter and `keptFooter`. A press of the
// burst is the stop again (`stopPress` answers it) and takes the key kept with it; so do a
// fault, a leave of the machine, or the work finding what stopped the run
// (dropTheKeyKeptPastTheStop). As it ends, the footer of the work gives way to the screen's own.
class KeysKeptPastTheStopScope {
 public:
  KeysKeptPastTheStopScope(std::function<void()> stopPress, std::string keptFooter);
  ~KeysKeptPastTheStopScope();
  KeysKeptPastTheStopScope(const KeysKeptPastTheStopScope&) = delete;
  KeysKeptPastTheStopScope& operator=(const KeysKeptPastTheStopScope&) = delete;

 private:
  KeysOnlyStopScope keep_;
};
void dropTheKeyKeptPastTheStop();
// The work of a key that has the machine act behind the screen shown, without moving the
// carriage (a cut, a stitch, the bobbin pulled up, the motors going off): `footer` says what
// goes on as the key is read, the keys are read meanwhile and wait for the work
// (KeysWaitForTheActionScope), and the screen's own footer comes back once it is done, unless
// the work drew another screen or footer. A work that lasts seconds (the cut) gives a
// `refusal`: no key that would have the machine move, sew or cut is kept to act seconds later,
// where the operator can no longer take it back; those keys show no label meanwhile, and each
// press is answered, the footer turning between `footer` and `refusal`, and goes no further. A
// key that only leads to another screen (Main Menu, More, Help) keeps its label, is kept, and
// acts once the work is done.
void showWhileTheMachineWorks(const std::string& footer, const std::function<void()>& work,
                              const std::string& refusal = {});
// The footer over a key pressed while a key kept before it waits for the work under way.
inline constexpr const char* kKeyKeptAlreadyFooter = "A KEY WAITS ALREADY";
// Called by an action that refuses its key: the screen shown (and its footer) stays, the key's
// next screen is not drawn.
void keepCurrentScreen();

// The screen of the work a key starts (the sewing screen of a resume, the program trace's)
// drawn over the screen shown as the key is taken, before the work reads the boards and engages
// the motors for seconds: the operator sees at once that the key was taken, and its keys are
// those of the work. Answers the screen it replaced (the work's own when it was shown already).
// footer, when given, says what goes on meanwhile in place of the work screen's own;
// footerOnceStopped, when given, in its place where a key pressed after the work's key, read
// before the screen's first line, asked the work to stop.
std::int16_t showTheWorkAtOnce(std::int16_t workScreen, const std::string& footer = {},
                               const std::string& footerOnceStopped = {});
// The work was refused before it began, its screen still shown: the screen it replaced comes
// back, with the footer and the backlight the refusal showed over the work's screen.
void backWhereTheWorkWasAsked(std::int16_t workScreen, std::int16_t asked);

// The name of the shipped screen file of that screen ("Sewing Stopped.txt" for 19); "" for a
// screen the program does not know.
std::string screenFileName(int screen);

// Makes the screen current and draws it. A screen without a record is reported (once per
// screen, naming its file) and the screen shown before stays current; whatever runs on the
// machine is asked to stop.
void loadktScreen(std::int16_t enumVal);
// loadktScreen with the screen drawn over the one on the display (clsFrontPanel::loadOver),
// footerOver (when given) saying what goes on in place of its own footer.
void loadktScreenOver(std::int16_t enumVal, const std::string& footerOver = {});
// What a key read while the held keys are drawn is (showKeysHeldBack): a press of the stop
// (the stopped screen's keys come while the operator may still press to stop), or, on a screen
// no stop brought (the done screen of a run that ended on its own), a key pressed before its
// label stood: it does not act, and the footer asks for it again (kPressAgainFooter), unless a
// burst of stops goes on.
enum class KeysBeforeTheLabels { stops, askedAgain };
inline constexpr const char* kPressAgainFooter = "PRESS THE KEY AGAIN";
// Within a key's action (the machine busy): the keys of the screens drawn from now on are held
// back until the action has ended, so that a screen shown while the machine still works (the
// stopped screen as the stop reads the carriage and the head, the done screen in its first
// second) offers its keys only once they act. Outside an action, nothing is held.
void holdKeysUntilTheActionEnds(KeysBeforeTheLabels before = KeysBeforeTheLabels::stops);
// Draws the keys held back (the machine window's busy scope calls it as the last action ends),
// in a row, and the screen's own footer in place of one that said what went on meanwhile, or
// kStopBurstFooter while a burst of presses goes on. A key read while the labels are drawn is
// one pressed before they stood: a stop.
void showKeysHeldBack();

// What the placement side lends the dispatcher: placing the pattern again, redrawing its view,
// the safety indication and the bold sides of the sewable area. Empty until installed.
struct PlacementHooks {
  // Places the pattern; answers why it could not ("" when placed).
  std::function<std::string()> transformPattern;
  std::function<void()> drawPlacementView;
  std::function<void(const std::string& state)> showSafetyState;
  std::function<void(int side)> plotBoldLine;
};
void setPlacementHooks(PlacementHooks hooks);

// Places the pattern again, redraws the placement view and checks the safety area: the sides
// cut from the placed pattern and from a ditch border the view made, both sewn, count. A
// refused placement then shows its reason in the footer (red). Answers whether a placement
// was made that lies within the safety area; does nothing (false) until the placement is
// installed.
bool redrawPlacement();
// Reads (and so clears) the clip indication of the stitches and shows it
// (showSafetyIndication).
void checkSafetyArea();
// Red backlight, "out" and the cut sides drawn bold when any side was cut (bits 8, 4, 2, 1 of
// clipMask for sides 0..3), else both backlights and "in"; answers whether none was.
bool showSafetyIndication(std::int16_t clipMask);

// Installs the dispatcher and the screen loader on the machine link's front-panel hooks, and
// the machine's wait that reads the keys on the link's pauses and answer waits.
void installFrontPanel();

}  // namespace farnolia
