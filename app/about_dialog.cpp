/*
 * Builds the fixed-size About box, with a side picture and an Ok button on the right and a one-tab
 * page holding the logo and version line on the left, and recentres it each time it is shown.
 */
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "almaquin_version.h"
#include "controls.h"
#include "main_form.h"
#include "pictures.h"

TADlg::TADlg(QWidget* owner) : QDialog(owner) {
  SetUpDialogFrame(this, QStringLiteral("ADlg"), QStringLiteral("About"), 359, 232);
  SetHelpContext(this, AboutHelpContext);
  // Read once, before either picture is made, so both pixmaps are drawn for the same pixel ratio.
  const qreal ratio = devicePixelRatioF();

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(276, 30, 75, 164);
  Image1->setPixmap(AboutSidePicture(ratio));
  Image1->setAccessibleName(QStringLiteral("Almaquin picture"));

  OKBtn = new QPushButton(QStringLiteral("Ok"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(276, 202, 75, 21);
  // As the default button, Enter pressed anywhere in the dialog accepts it.
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(8, 8, 257, 217);
  // Made without a parent; addTab reparents it into the tab widget, which then owns it.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("Almaquin"));
  PageControl1->setAccessibleName(QStringLiteral("About Almaquin"));

  Image2 = new QLabel(TabSheet1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(8, 8, 233, 65);
  Image2->setPixmap(AboutLogoPicture(ratio));
  Image2->setAccessibleName(QStringLiteral("Almaquin logo"));

  // ALMAQUIN_VERSION must be a string literal, because it is joined at compile time to the text
  // before it.
  Label1 = new QLabel(QStringLiteral("Version " ALMAQUIN_VERSION), TabSheet1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(8, 78);
  // The label has no fixed geometry: adjustSize gives it just the size its text needs.
  Label1->adjustSize();
  // A reader speaks a dialog's description as it opens, and the focus is on "Ok": the
  // version inside the page would be heard only by reviewing the window.
  setAccessibleDescription(Label1->text());
}

void TADlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base class handling, and on every show, not only on the first.
  CenterOnScreen(this);
}
