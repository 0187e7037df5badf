// The window as first shown: title, frame, size, every control's place, size and text, fonts,
// the result list's columns and the initial focus.
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include "app/window/tests/window_fixture.h"

namespace tolvaren::testing {
namespace {

using LayoutTest = WindowTest;

// A size equal to both the minimum and the maximum keeps the window from being resized, along with
// the missing maximize button.
TEST_F(LayoutTest, TitleFrameAndFixedSize) {
  show_window();
  EXPECT_EQ(window().windowTitle(), QStringLiteral("Tolvaren V1.3"));
  EXPECT_EQ(window().size(), QSize(573, 288));
  EXPECT_EQ(window().minimumSize(), QSize(573, 288));
  EXPECT_EQ(window().maximumSize(), QSize(573, 288));
  const Qt::WindowFlags flags = window().windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
}

// This test does not call show_window, so the position is the one set when the window was built.
// It uses the outer size of 579 by 317. On a 1920 by 1080 screen at the origin, x is (1920 - 579)
// / 2 = 670 and y is (1080 - 317) / 2 = 381, with integer division.
TEST_F(LayoutTest, CentredOnPrimaryScreenByItsOuterSize) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window().pos(), QPoint(screen.x() + (screen.width() - 579) / 2,
                                   screen.y() + (screen.height() - 317) / 2));
}

// Each geometry is relative to the window. Texts are read through the view and compared as GBK, so
// the hint label's CRLF must match byte for byte.
TEST_F(LayoutTest, ControlsAtTheirPlacesWithTheirTexts) {
  show_window();
  struct Case {
    QWidget* widget;
    QRect geometry;
    Control control;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {window().search_box(), {4, 8, 164, 28}, Control::编辑框_搜索, "输入规范名字"},
      {window().search_button(), {176, 8, 59, 28}, Control::按钮_搜索, "搜索"},
      {window().hint_label(), {243, 11, 320, 29}, Control::标签2,
       "搜索到数据后，双击选择对应项；双击下载地址，可以复制\r\n"
       "如果自动下载失败，可将地址复制到其他下载器下载"},
      {window().result_list(), {4, 43, 564, 206}, Control::超级列表框1, ""},
      {window().address_label(), {4, 256, 59, 28}, Control::标签1, "下载地址："},
      {window().address_box(), {70, 256, 426, 28}, Control::编辑框_下载地址,
       "解析后，双击即可复制地址。"},
      {window().download_button(), {506, 256, 59, 28}, Control::按钮_下载, "下载"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    EXPECT_TRUE(c.widget->isVisible());
    EXPECT_EQ(view().control_text(c.control), gbk(c.text));
  }
  EXPECT_TRUE(window().address_box()->isReadOnly());
  EXPECT_FALSE(window().search_box()->isReadOnly());
  // The mask drops the vertical flag, so only the horizontal centring is compared.
  EXPECT_EQ(window().search_box()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_FALSE(window().search_button()->autoDefault());
  EXPECT_FALSE(window().download_button()->autoDefault());
}

// Family names depend on the installed fonts, so the test accepts any family containing Kai or 楷.
// The last check proves the face is set on the search box alone, not application-wide.
TEST_F(LayoutTest, SearchBoxUsesAKaiFaceOf16Pixels) {
  const QFontInfo face(window().search_box()->font());
  EXPECT_TRUE(face.family().contains(QStringLiteral("Kai"), Qt::CaseInsensitive) ||
              face.family().contains(QStringLiteral("楷")))
      << face.family().toStdString();
  EXPECT_EQ(face.pixelSize(), 16);
  EXPECT_EQ(face.weight(), QFont::Normal);
  EXPECT_NE(QFontInfo(window().search_button()->font()).family(), face.family());
}

TEST_F(LayoutTest, ResultListIsAnEmptyReportListWithTwoColumns) {
  show_window();
  ResultList* list = window().result_list();
  EXPECT_EQ(list->rowCount(), 0);
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("标题"));
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("网址"));
  EXPECT_EQ(list->columnWidth(0), 300);
  EXPECT_EQ(list->columnWidth(1), 240);
  EXPECT_TRUE(list->horizontalHeader()->isVisible());
  EXPECT_TRUE(list->showGrid());
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(list->isSortingEnabled());
}

// The list's header measures its sections with the regular face (the bold one would have to be
// loaded before the window shows); its height must stay what Qt's own header gives.
TEST_F(LayoutTest, ResultListHeaderHasQtsHeaderHeight) {
  show_window();
  QHeaderView* header = window().result_list()->horizontalHeader();
  // An unstyled header given the same font and model yields the height Qt itself would choose,
  // which serves as the reference.
  QHeaderView standard(Qt::Horizontal);
  standard.setFont(header->font());
  standard.setModel(header->model());
  EXPECT_EQ(header->sizeHint().height(), standard.sizeHint().height());
  EXPECT_EQ(header->height(), standard.sizeHint().height());
}

// on_window_created puts the focus on the address box, so the search box never gets a focus-in and
// keeps its placeholder.
TEST_F(LayoutTest, AddressBoxHasTheFocusSoThePlaceholderStays) {
  show_window();
  EXPECT_EQ(QApplication::focusWidget(), window().address_box());
  EXPECT_EQ(view().control_text(Control::编辑框_搜索), gbk("输入规范名字"));
}

}  // namespace
}  // namespace tolvaren::testing
