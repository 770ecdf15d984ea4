#include "form_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

#include "colours.h"
#include "screen_reader.h"

int PixelsOfPoints(int points) {
  return (points * 96 + 36) / 72;
}

QFont TahomaOfPoints(int points) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(PixelsOfPoints(points));
  // Said outright, so that a control given this font inside a bold group box is not
  // bold: a weight left unset is taken from the parent.
  font.setWeight(QFont::Normal);
  return font;
}

QFont FormFont() {
  return TahomaOfPoints(8);
}

namespace {

QScreen* ScreenOf(const QWidget* window) {
  return window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
}

}  // namespace

void CenterOnScreen(QWidget* window) {
  QScreen* screen = ScreenOf(window);
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void CenterOverOwner(QWidget* window, const QWidget* owner) {
  if (owner == nullptr) {
    CenterOnScreen(window);
    return;
  }
  owner = owner->window();
  QRect frame = window->frameGeometry();
  // A hidden window's frame is not known (not yet drawn, or dropped when the window
  // changed owner): it gets the one its owner has, from the same window manager.
  if (!window->isVisible()) {
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    frame = QRect(window->pos(), window->size())
                .marginsAdded(QMargins(ownerClient.left() - ownerFrame.left(),
                                       ownerClient.top() - ownerFrame.top(),
                                       ownerFrame.right() - ownerClient.right(),
                                       ownerFrame.bottom() - ownerClient.bottom()));
  }
  frame.moveCenter(owner->frameGeometry().center());
  // A window near the edge of the screen would push the top-left corner (and the title
  // bar with it) off the screen.
  if (QScreen* screen = ScreenOf(owner)) {
    const QRect room = screen->availableGeometry();
    frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
  }
  window->move(frame.topLeft());
}

void SetRedText(QWidget* control) {
  QPalette palette = control->palette();
  // Red as designed on a light palette; a red that reads on a dark one.
  const QColor red = TextColour(QApplication::palette(control), Qt::red);
  palette.setColor(QPalette::WindowText, red);
  palette.setColor(QPalette::ButtonText, red);
  control->setPalette(palette);
}

const QStringList OrdinalItems = {"1st", "2nd", "3rd", "4th", "Last"};
const QStringList WeekdayItems = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const QStringList MonthItems = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QComboBox* PickList(QWidget* parent, const QStringList& items, const QRect& geometry) {
  InstallAccessibleControls();
  // Not editable: a QComboBox is a pick-only list unless it is made editable.
  auto* list = new QComboBox(parent);
  list->addItems(items);
  list->setGeometry(geometry);
  return list;
}

void SetHelpContext(QObject* object, int context) {
  object->setProperty(HelpContextProperty, context);
}

int HelpContextOf(const QObject* object) {
  return object->property(HelpContextProperty).toInt();
}

int ActiveHelpContext(QWidget* receiver) {
  QWidget* widget = QApplication::activePopupWidget();
  if (widget == nullptr) {
    QWidget* focus = receiver != nullptr ? receiver : QApplication::focusWidget();
    QWidget* modal = QApplication::activeModalWidget();
    if (focus != nullptr && (modal == nullptr || focus->window() == modal))
      widget = focus;
    else
      widget = modal;
  }
  if (widget == nullptr) widget = QApplication::activeWindow();
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const int context = HelpContextOf(widget);
    if (context != 0) return context;
  }
  return 0;
}

int TitleFitWidth(const QString& caption) {
  // The window manager draws the title, usually bold, beside the window's icon and its
  // buttons; this leaves room for both whatever the desktop's theme.
  constexpr int TitleBarRoom = 120;
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + TitleBarRoom;
}

void FitTitle(QMessageBox& box) {
  // The box sizes itself to its layout when it is shown; a spacer as wide as the title
  // needs makes the layout that wide. Call this after the box's last setter: a new icon
  // or text rebuilds the layout.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QMargins margins = grid->contentsMargins();
  const int width = TitleFitWidth(box.windowTitle()) - margins.left() - margins.right();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}
