// What the forms share: the form font, centring, red text, pick-only lists with their
// item tables, the help context of a window or control, and message boxes whose titles
// fit.
#pragma once

#include <QMessageBox>
#include <QStringList>

class QComboBox;
class QFont;
class QObject;
class QRect;
class QWidget;

// The pixel size of a font of the given points on the 96 dots-per-inch grid that every
// size of the layout is measured in (8 points are 11 pixels), so that text keeps its
// place in the layout whatever the screen's resolution.
int PixelsOfPoints(int points);
// "Tahoma" of the given points, sized in pixels as above.
QFont TahomaOfPoints(int points);
// The font of every form of the calendar: Tahoma 8 points (11 pixels).
QFont FormFont();

// Places a top-level window in the middle of the screen it will show on.
void CenterOnScreen(QWidget* window);
// Places a top-level window in the middle of another window's frame, kept on that
// window's screen; in the middle of the screen without an owner.
void CenterOverOwner(QWidget* window, const QWidget* owner);

// Shows the control's text in red (the "Holiday" captions); under a dark palette a red
// that reads on it.
void SetRedText(QWidget* control);

// The items of the pick lists of a moveable day or a daylight-saving rule.
extern const QStringList OrdinalItems;  // "1st" .. "4th", "Last"
extern const QStringList WeekdayItems;  // "Sun" .. "Sat"
extern const QStringList MonthItems;    // "Jan" .. "Dec"

// A list the user can only pick one of its items from.
QComboBox* PickList(QWidget* parent, const QStringList& items, const QRect& geometry);

// Help contexts are the "HelpContext" property of a window, page, menu or control; 0 or
// no property means none (the parent's applies).
inline constexpr char HelpContextProperty[] = "HelpContext";
void SetHelpContext(QObject* object, int context);
int HelpContextOf(const QObject* object);

// The help context of the window or menu in use: the first one set on the active popup
// menu, the control that receives the key (else the focused one) or the active modal
// dialog, or on their parents.
int ActiveHelpContext(QWidget* receiver = nullptr);

// Widens a message box so that the window's title bar shows its whole caption; the
// message text alone may make it narrower than that ("Dele...ces").
void FitTitle(QMessageBox& box);
// The smallest width FitTitle gives a box with that caption.
int TitleFitWidth(const QString& caption);
