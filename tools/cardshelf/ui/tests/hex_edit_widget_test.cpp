// The CHexEdit widget on Qt's offscreen platform: keys, mouse, wheel and scroll bar reach
// the logic; copies land on the real clipboard in both formats; the context menu runs
// its commands; each build paints its own colours and the caret.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>
#include <string>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "ui/hex_edit.h"

namespace kv::ui {
namespace {

// A window holding a line edit and an editor, shown, active and painted once (the first
// paint lays the editor out).
struct Window {
  explicit Window(HexEditBuild build, int length = 32) : editor(new CHexEdit(build)) {
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(line);
    layout->addWidget(editor);
    top.resize(560, 260);
    top.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
    top.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    line->setFocus();
    std::vector<uint8_t> data(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i);
    if (build == HexEditBuild::Benchcore) {
      std::copy(data.begin(), data.end(), editor->Buffer().begin());
      editor->SetDataLength(length);
    } else {
      editor->SetData(data.data(), length);
    }
    Paint();
  }

  void Paint() { editor->viewport()->repaint(); }

  std::vector<uint8_t> Data() const {
    std::vector<uint8_t> out(static_cast<size_t>(editor->Logic().Length()));
    editor->GetData(out.data(), static_cast<int>(out.size()));
    return out;
  }

  // Middle of a cell: a byte's hexadecimal digit (nibble 0 or 1) or its character.
  QPoint HexCell(int offset, int nibble = 0) const {
    const HexEditLogic& l = editor->Logic();
    const QFontMetrics m(editor->font());
    const int w = m.horizontalAdvance(QLatin1Char('0')), h = m.height();
    return {l.HexColumnX() + (3 * (offset % l.BytesPerRow()) + nibble) * w + w / 2,
            (offset - l.Top()) / l.BytesPerRow() * h + h / 2};
  }
  QPoint CharCell(int offset) const {
    const HexEditLogic& l = editor->Logic();
    const QFontMetrics m(editor->font());
    const int w = m.horizontalAdvance(QLatin1Char('0')), h = m.height();
    return {l.CharColumnX() + (offset % l.BytesPerRow()) * w + w / 2, (offset - l.Top()) / l.BytesPerRow() * h + h / 2};
  }

  QImage Render() const {
    QImage image(editor->viewport()->size(), QImage::Format_RGB32);
    editor->viewport()->render(&image);
    return image;
  }

  QWidget top;
  QLineEdit* line = new QLineEdit;
  CHexEdit* editor;
};

TEST(HexEditWidget, TypedKeysChangeTheDataAndSelection) {
  Window w(HexEditBuild::Cardshelf);
  w.editor->setFocus();
  QTest::keyClicks(w.editor, "41g");
  QTest::keyClick(w.editor, Qt::Key_Tab);  // to the character column; focus stays
  EXPECT_TRUE(w.editor->hasFocus());
  QTest::keyClicks(w.editor, "Z");
  EXPECT_EQ(w.Data()[0], 0x41);
  EXPECT_EQ(w.Data()[1], 'Z');
  EXPECT_EQ(w.editor->Logic().Mode(), 1);
  QTest::keyClick(w.editor, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(w.editor, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(w.editor->GetSel(), std::make_pair(2, 4));
  QTest::keyClick(w.editor, Qt::Key_Escape);  // typed like any character in mode 1
  EXPECT_EQ(w.Data()[4], 0x1B);
  EXPECT_FALSE(w.editor->Logic().HasSelection());
  QTest::keyClick(w.editor, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(w.editor->Logic().CaretOffset(), 31);
}

// In every build, inside a dialog with controls before and after the editor, Tab and
// Shift+Tab switch the column and keep the focus, and Ctrl+Tab and Ctrl+Shift+Tab move the
// focus to the next and the previous control, as a user presses them on the focused widget.
TEST(HexEditWidget, TabSwitchesTheColumnAndCtrlTabLeavesTheEditor) {
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return QApplication::focusWidget();
  };
  for (HexEditBuild build : {HexEditBuild::Cardshelf, HexEditBuild::Tokenforge, HexEditBuild::Benchcore}) {
    SCOPED_TRACE(static_cast<int>(build));
    QDialog dialog;
    auto* before = new QLineEdit(&dialog);
    auto* editor = new CHexEdit(build, &dialog);
    auto* after = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(editor), static_cast<QWidget*>(after)})
      layout->addWidget(w);
    dialog.resize(560, 260);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    std::vector<uint8_t> data(32, 0x20);
    if (build == HexEditBuild::Benchcore) {
      std::copy(data.begin(), data.end(), editor->Buffer().begin());
      editor->SetDataLength(32);
    } else {
      editor->SetData(data.data(), 32);
    }
    before->setFocus();
    editor->viewport()->repaint();

    EXPECT_EQ(press(Qt::Key_Tab), editor);  // Tab into the editor from the line
    EXPECT_EQ(editor->Logic().Mode(), 2);
    EXPECT_EQ(press(Qt::Key_Tab), editor);
    EXPECT_EQ(editor->Logic().Mode(), 1);
    EXPECT_EQ(press(Qt::Key_Tab), editor);
    EXPECT_EQ(editor->Logic().Mode(), 2);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), editor);
    EXPECT_EQ(editor->Logic().Mode(), 1);
    QTest::keyClick(editor, Qt::Key_Right);  // on to mode 3, from where Tab goes to mode 1
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->Logic().Mode(), 3);
    EXPECT_EQ(press(Qt::Key_Tab), editor);
    EXPECT_EQ(editor->Logic().Mode(), 1);

    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), after);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), editor);  // the button's Shift+Tab
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), before);
    EXPECT_EQ(press(Qt::Key_Tab), editor);
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier), before);  // Ctrl+Shift as Tab
    EXPECT_EQ(editor->Logic().Mode(), 1);  // leaving keeps the column
    std::vector<uint8_t> now(32);
    editor->GetData(now.data(), 32);
    EXPECT_EQ(now, data);  // no key typed anything
  }
}

// A key pressed with Alt, Ctrl+Alt or the logo key (Meta) held is a system key, not a
// character: in every build and in both columns the data, the caret and the column stay as
// they were, and the window's mnemonic (Alt+letter of a button) still fires. A character
// that AltGr makes on the user's layout arrives without Alt (X11 and Wayland report AltGr as
// a level of its own) and is typed.
TEST(HexEditWidget, KeysWithAltOrMetaTypeNothingAndMnemonicsFire) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {
      {Qt::Key_B, Qt::AltModifier},
      {Qt::Key_C, Qt::AltModifier},
      {Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier},
      {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier},
      {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier},
      {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier},  // no copy either
      {Qt::Key_B, Qt::MetaModifier},
      {Qt::Key_1, Qt::AltModifier},
      {Qt::Key_Right, Qt::AltModifier},
      {Qt::Key_End, Qt::AltModifier | Qt::ControlModifier},
      {Qt::Key_Backspace, Qt::AltModifier},
      {Qt::Key_Return, Qt::AltModifier},
  };
  for (HexEditBuild build : {HexEditBuild::Cardshelf, HexEditBuild::Tokenforge, HexEditBuild::Benchcore}) {
    for (const bool characterColumn : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(build)) + (characterColumn ? " characters" : " hex"));
      Window w(build);
      auto* go = new QPushButton(QStringLiteral("&Go"), &w.top);
      w.top.layout()->addWidget(go);
      go->show();
      QSignalSpy pressed(go, &QPushButton::clicked);
      w.editor->setFocus();
      if (characterColumn) QTest::keyClick(w.editor, Qt::Key_Tab);
      QTest::keyClick(w.editor, Qt::Key_Right);  // caret on byte 1 (character column) or its low nibble
      const std::vector<uint8_t> before = w.Data();
      const int caret = w.editor->Logic().CaretOffset();
      const int mode = w.editor->Logic().Mode();
      for (const Key& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), w.editor);
        EXPECT_EQ(w.Data(), before);
        EXPECT_EQ(w.editor->Logic().CaretOffset(), caret);
        EXPECT_EQ(w.editor->Logic().Mode(), mode);
      }
      EXPECT_EQ(pressed.count(), 0);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&pressed] { return pressed.count() == 1; }));  // a mnemonic clicks animated
      EXPECT_EQ(w.Data(), before);

      // "@" as AltGr+Q gives it on a German layout: no Alt, the character is typed.
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_At, QStringLiteral("@"),
                          Qt::GroupSwitchModifier);
      std::vector<uint8_t> typed = before;
      if (characterColumn) typed[1] = '@';
      EXPECT_EQ(w.Data(), typed);
    }
  }
}

TEST(HexEditWidget, MousePressesAndDragsSelect) {
  Window w(HexEditBuild::Cardshelf);
  QWidget* vp = w.editor->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, w.HexCell(9, 1));
  EXPECT_TRUE(w.editor->hasFocus());
  EXPECT_EQ(w.editor->Logic().CaretOffset(), 9);
  EXPECT_EQ(w.editor->Logic().Mode(), 3);
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, w.CharCell(12));
  EXPECT_EQ(w.editor->GetSel(), std::make_pair(9, 12));
  QTest::keyClicks(w.editor, "Q");  // typing replaces nothing but the caret's byte
  EXPECT_EQ(w.Data()[12], 'Q');

  QTest::mousePress(vp, Qt::LeftButton, {}, w.HexCell(3));
  QTest::mouseMove(vp, w.HexCell(6));
  QTest::mouseMove(vp, w.HexCell(10));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, w.HexCell(10));
  EXPECT_EQ(w.editor->GetSel(), std::make_pair(3, 11));
  QTest::mouseClick(vp, Qt::LeftButton, {}, w.HexCell(5));
  EXPECT_FALSE(w.editor->Logic().HasSelection());
}

TEST(HexEditWidget, CopyPutsBothFormatsOnTheClipboardAndPasteReadsThem) {
  Window w(HexEditBuild::Cardshelf);
  QClipboard* clipboard = QGuiApplication::clipboard();
  w.editor->setFocus();
  w.editor->SetSel(0, 3);
  QTest::keyClick(w.editor, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = clipboard->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->data(kBinaryDataMimeType), QByteArray("\x00\x01\x02", 3));
  EXPECT_EQ(mime->data("text/plain"), QByteArray("00 01 02 "));
  EXPECT_EQ(clipboard->text(), "00 01 02 ");

  QTest::keyClick(w.editor, Qt::Key_Right);  // clears the selection: caret to byte 0's low nibble
  QTest::keyClick(w.editor, Qt::Key_Down);
  QTest::keyClick(w.editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w.Data()[8], 0);
  EXPECT_EQ(w.Data()[10], 2);
  EXPECT_EQ(w.editor->Logic().CaretOffset(), 11);

  // Text from another program: all its characters, in the ANSI code page.
  clipboard->setText(QString::fromUtf8("Hi中"));
  w.editor->paste();
  EXPECT_EQ(w.Data()[11], 'H');
  EXPECT_EQ(w.Data()[12], 'i');
  EXPECT_EQ(w.Data()[13], 0xD6);  // 中 in GBK
  EXPECT_EQ(w.Data()[14], 0xD0);
  EXPECT_EQ(w.Data()[15], 15);
}

TEST(HexEditWidget, BenchcoreModeOneCopyEndsWithANul) {
  Window w(HexEditBuild::Benchcore, 80);
  w.editor->setFocus();
  QTest::keyClick(w.editor, Qt::Key_Tab);
  w.editor->SetSel(0x41, 0x43);
  w.editor->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/plain"), QByteArray("AB\0", 3));
  w.editor->SetSel(0, 1);
  w.editor->paste();  // "BinaryData" first
  EXPECT_EQ(w.Data()[0], 'A');
  EXPECT_EQ(w.Data()[1], 'B');
}

TEST(HexEditWidget, ContextMenuRunsItsCommands) {
  Window w(HexEditBuild::Benchcore);
  int kind = 0;
  QObject::connect(w.editor, &CHexEdit::insertValueRequested, [&kind](int k) { kind = k; });
  QTest::mouseClick(w.editor->viewport(), Qt::RightButton, {}, w.HexCell(4));
  QMenu* menu = w.editor->ContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(w.editor->Logic().CaretOffset(), 4);
  std::vector<QString> enabled;
  for (QAction* a : menu->actions())
    if (a->isEnabled() && !a->isSeparator()) enabled.push_back(a->text());
  EXPECT_EQ(enabled.size(), 8u);  // no selection: Paste, Select All and the six inserts
  EXPECT_EQ(enabled.front(), "&Paste");
  menu->actions()[4]->trigger();  // Select All
  EXPECT_EQ(w.editor->GetSel(), std::make_pair(0, 32));
  menu->actions()[7]->trigger();  // Insert BYTE
  EXPECT_EQ(kind, 1);
  menu->close();

  w.editor->SetSel(-1, -1);
  w.editor->InsertValue(std::vector<uint8_t>{0x2C});
  EXPECT_EQ(w.Data()[4], 0x2C);
  EXPECT_EQ(w.editor->Logic().InsertedRange(), std::make_pair(4, 5));
}

TEST(HexEditWidget, WheelAndScrollBarMoveTheView) {
  Window w(HexEditBuild::Cardshelf, 2000);
  QScrollBar* bar = w.editor->verticalScrollBar();
  QWheelEvent down(QPointF(20, 20), w.editor->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.editor->viewport(), &down);
  EXPECT_EQ(w.editor->Logic().Top(), 16);
  EXPECT_EQ(bar->value(), 2);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(w.editor->Logic().Top(), 24);
  EXPECT_EQ(bar->value(), 3);
  bar->setSliderPosition(100);  // a thumb drag takes the view past the wheel's limit
  EXPECT_EQ(w.editor->Logic().Top(), 800);
  QApplication::sendEvent(w.editor->viewport(), &down);
  EXPECT_EQ(w.editor->Logic().Top(), 800);
}

TEST(HexEditWidget, ResizingLaysTheRowsOutAgain) {
  Window w(HexEditBuild::Cardshelf, 2000);
  const int lines = w.editor->Logic().LinesPerPage();
  ASSERT_GT(lines, 2);
  w.top.resize(560, 600);
  w.Paint();
  EXPECT_GT(w.editor->Logic().LinesPerPage(), lines + 5);
  const int offset = (lines + 2) * 8 + 1;  // a row below the old page
  QTest::mouseClick(w.editor->viewport(), Qt::LeftButton, {}, w.HexCell(offset));
  EXPECT_EQ(w.editor->Logic().CaretOffset(), offset);
}

TEST(HexEditWidget, OnlyCardshelfTakesTheFocusWithNewData) {
  const std::array<std::pair<HexEditBuild, bool>, 3> cases{
      {{HexEditBuild::Cardshelf, true}, {HexEditBuild::Tokenforge, false}, {HexEditBuild::Benchcore, false}}};
  for (const auto& [build, takes] : cases) {
    Window w(build);
    w.line->setFocus();
    const uint8_t bytes[] = {1, 2, 3};
    w.editor->SetData(bytes, 3);
    EXPECT_EQ(w.editor->hasFocus(), takes) << static_cast<int>(build);
  }
}

TEST(HexEditWidget, EachBuildPaintsItsCharacterColumnAndStrip) {
  struct Case {
    HexEditBuild build;
    QColor characters;
    QColor beforeHexColumn;
  } cases[] = {
      {HexEditBuild::Cardshelf, QColor(0, 0, 0), QColor(255, 255, 255)},
      {HexEditBuild::Tokenforge, QColor(0, 0, 0), QColor(255, 255, 255)},
      {HexEditBuild::Benchcore, QColor(192, 192, 192), QColor(182, 186, 190)},
  };
  for (const Case& c : cases) {
    Window w(c.build, 8);  // one row: everything below it is background
    const QImage image = w.Render();
    const int bottom = image.height() - 2;
    const int charX = w.editor->Logic().CharColumnX();
    ASSERT_GT(w.editor->Logic().HexColumnX(), 40);
    EXPECT_EQ(image.pixelColor(charX + 3, bottom), c.characters) << static_cast<int>(c.build);
    EXPECT_EQ(image.pixelColor(2, bottom), QColor(182, 186, 190)) << static_cast<int>(c.build);
    EXPECT_EQ(image.pixelColor(w.editor->Logic().HexColumnX() - 2, bottom), c.beforeHexColumn)
        << static_cast<int>(c.build);
  }
}

TEST(HexEditWidget, TheCaretIsAnInvertedBlock) {
  Window w(HexEditBuild::Cardshelf);
  w.editor->setFocus();
  QTest::keyClick(w.editor, Qt::Key_Tab);
  QTest::keyClicks(w.editor, " ");  // byte 0 becomes a blank; the caret moves to byte 1
  QTest::keyClick(w.editor, Qt::Key_Left);
  const QPoint cell = w.CharCell(0);
  EXPECT_EQ(w.Render().pixelColor(cell), QColor(255, 255, 255));  // black background, inverted
  QTest::keyClick(w.editor, Qt::Key_Right);
  EXPECT_EQ(w.Render().pixelColor(cell), QColor(0, 0, 0));
}

}  // namespace
}  // namespace kv::ui
