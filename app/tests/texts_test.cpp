/*
 * Checks that each GBK byte constant of the program's texts equals the GBK conversion of the UTF-8
 * wording listed beside it, so a literal and the comment above it cannot drift apart.
 */
#include <gtest/gtest.h>

#include "app/texts.h"
#include "text/charset.h"

namespace tolvaren {
namespace {

// The GBK byte literals must say exactly what their comments say.
TEST(Texts, GbkLiteralsMatchTheirWording) {
  struct Case {
    const char* gbk;
    const char* utf8;
  };
  const Case cases[] = {
      {texts::kPlaceholder, "输入规范名字"},
      {texts::kAddressBoxInitial, "解析后，双击即可复制地址。"},
      {texts::kMessageCaption, "信息："},
      {texts::kNoKeyword, "你要搜啥？输入搜索内容后再点我！！！"},
      {texts::kSearching, "正在搜索，请稍后..."},
      {texts::kSearchDone, "搜索完毕，单击目标项分析下载地址..."},
      {texts::kSearchFailed, "没有内容，搜索失败！"},
      {texts::kNothingFound, "没有搜索到内容，请更换关键词后重试！"},
      {texts::kResolving, "地址分析中..."},
      {texts::kNoLink, "线程参数错误，青重试！"},
      {texts::kDetailPageFailed, "第1次解析地址失败，请重试！"},
      {texts::kDownloadPageFailed, "第2次解析地址失败，请重试！"},
      {texts::kResolveFailed, "解析下载地址失败，错误代码001！"},
      {texts::kAddressCopied, "地址已复制，可以粘贴到下载工具进行下载"},
  };
  // Each constant is wrapped in Text to compare with utf8_to_gbk's result, and the UTF-8 wording
  // is streamed into a failure to name the entry.
  for (const Case& c : cases) EXPECT_EQ(Text(c.gbk), utf8_to_gbk(c.utf8)) << c.utf8;
}

}  // namespace
}  // namespace tolvaren
