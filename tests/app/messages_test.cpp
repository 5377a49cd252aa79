#include "app/messages.h"

#include <gtest/gtest.h>

#include <string_view>

namespace morvi {
namespace {

struct PinnedText {
  const char* name;
  const char* shown;     // what the program shows
  const char* expected;  // written out here, so a slip in either place fails
};

// The texts the program has always shown, word for word; a user or a script may match them.
const PinnedText kFixedTexts[] = {
    {"kCaption", messages::kCaption, "Morvi"},
    {"kHolidayFileBroken", messages::kHolidayFileBroken,
     "休日データが見つからないか、破損しています。"},
    {"kNewLine", messages::kNewLine, "\r\n"},
    {"kNoFileExtension", messages::kNoFileExtension, "画像ファイルを指定してください。"},
    {"kNotBmpOrJpeg", messages::kNotBmpOrJpeg, "画像ファイルを指定してください。(*.bmp,*.jpg)"},
    {"kCalendarOverflows", messages::kCalendarOverflows, "カレンダーが画像からはみ出ました。"},
    {"kSavedUnderNameAbove", messages::kSavedUnderNameAbove, "上記ファイル名で保存しました。"},
    {"kWallpaperNeedsBmp", messages::kWallpaperNeedsBmp, "BMP形式以外は壁紙に設定できません"},
    {"kStyleError", messages::kStyleError, "*Error*"},
};

// Texts of our own; pinned too, so that a change to one is a decision and not an accident.
const PinnedText kOwnTexts[] = {
    {"kNoFileDropped", messages::kNoFileDropped,
     "ファイルがドロップされていません。画像ファイル(*.bmp,*.jpg)をドロップしてください。"},
    {"kBadBoardSize", messages::kBadBoardSize,
     "画像サイズには 1 から 16384 までの整数を入力してください。"},
    {"kBoardOutOfMemory", messages::kBoardOutOfMemory,
     "メモリーが足りないため、この大きさの画像を作成できません。"},
    {"kPictureNotFound", messages::kPictureNotFound, "画像ファイルが見つかりません。"},
    {"kPictureUnreadable", messages::kPictureUnreadable, "画像ファイルを読み込めません。"},
    {"kPictureEmpty", messages::kPictureEmpty, "画像ファイルが空です。"},
    {"kPictureNotAPicture", messages::kPictureNotAPicture,
     "BMP 形式または JPEG 形式の画像として読み込めません。"},
    {"kPictureCorrupt", messages::kPictureCorrupt,
     "画像ファイルが壊れているか、途中で切れています。"},
    {"kPictureTooLarge", messages::kPictureTooLarge,
     "画像が大きすぎるため読み込めません。(2億画素まで)"},
    {"kPictureTooComplex", messages::kPictureTooComplex,
     "JPEG の構成が複雑すぎるため読み込めません。(スキャン 100 回、係数メモリー 256 MiB まで)"},
    {"kPictureOutOfMemory", messages::kPictureOutOfMemory,
     "メモリーが足りないため、画像を読み込めません。"},
    {"kSettingsNotSaved", messages::kSettingsNotSaved, "設定ファイルを保存できませんでした。"},
    {"kLastPictureNotSaved", messages::kLastPictureNotSaved,
     "作成した画像の記録を設定ファイルに保存できませんでした。月が変わっても自動では更新されません"
     "。"},
    {"kNoDocumentsFolder", messages::kNoDocumentsFolder,
     "ドキュメントフォルダーが見つからないため、画像を保存できません。"},
    {"kSaveFailed", messages::kSaveFailed, "画像ファイルを保存できませんでした。"},
    {"kWriteNotRegularFile", messages::kWriteNotRegularFile,
     "保存先が通常のファイルではない (デバイス、FIFO、フォルダーなど) ため、置き換えません。"},
    {"kWriteReadOnly", messages::kWriteReadOnly, "保存先のファイルは読み取り専用です。"},
    {"kWriteLinkRefused", messages::kWriteLinkRefused,
     "保存先のシンボリックリンクが別のユーザーのファイルかフォルダーを指しているため、書き込みませ"
     "ん"
     "。"},
    {"kWriteTooLarge", messages::kWriteTooLarge,
     "ファイルの大きさの上限を超えるため、書き込めません。元のファイルはそのままです。"},
    {"kWriteBusy", messages::kWriteBusy,
     "ほかの Morvi (月替わりの自動更新など) が設定フォルダーを使用中です。しばらくしてからもう一度"
     "お試しください。"},
    {"kWriteNoSpace", messages::kWriteNoSpace,
     "ディスクの空きが足りないため、書き込めません。元のファイルはそのままです。"},
    {"kWallpaperFailed", messages::kWallpaperFailed, "壁紙を設定できませんでした。"},
    {"kPreviewFailed", messages::kPreviewFailed, "画像を開けませんでした。"},
    {"kRefreshNoRecord", messages::kRefreshNoRecord,
     "まだカレンダー画像を作成していないため、更新できません。Morvi "
     "に画像をドロップしてください。"},
    {"kRefreshBrokenRecord", messages::kRefreshBrokenRecord,
     "設定ファイルにある作成記録が壊れているため、更新できません。画像をもう一度ドロップしてくださ"
     "い。"},
    {"kRefreshPictureGone", messages::kRefreshPictureGone,
     "元の画像が見つからないため、更新できません。移動または削除した場合は、画像をもう一度ドロップ"
     "してください。"},
    {"kRefreshStyleGone", messages::kRefreshStyleGone,
     "スタイルファイルが見つからないため、更新できません。画像をもう一度ドロップしてください。"},
    {"kRefreshUpToDate", messages::kRefreshUpToDate,
     "カレンダー画像は今月のものです。更新の必要はありません。"},
    {"kRefreshRetryLater", messages::kRefreshRetryLater, "壁紙は次の更新でもう一度設定します。"},
    {"kRefreshWallpaperLeftToUser", messages::kRefreshWallpaperLeftToUser,
     "壁紙は別の画像に変更されているため、そのままにします（「壁紙」にチェックを入れてドロップする"
     "と戻り"
     "ます）。"},
    {"kRefreshWallpaperPutBack", messages::kRefreshWallpaperPutBack,
     "ログインで消えていた壁紙を元に戻しました。"},
    {"kRefreshSuperseded", messages::kRefreshSuperseded,
     "更新中に別の Morvi が新しい画像を保存したため、そちらを残しました。"},
    {"kTimerInstalled", messages::kTimerInstalled,
     "カレンダー画像を毎日確認し、月が変わったら描き直すように登録しました。"},
    {"kAutostartInstalled", messages::kAutostartInstalled,
     "ログインのたびにカレンダー画像を確認し、月が変わったら描き直すように登録しました。"},
    {"kTimerInstallFailed", messages::kTimerInstallFailed,
     "カレンダー画像の自動更新を登録できませんでした。"},
    {"kTimerUninstalled", messages::kTimerUninstalled,
     "カレンダー画像の自動更新の登録を解除しました。"},
    {"kTimerNotInstalled", messages::kTimerNotInstalled,
     "カレンダー画像の自動更新は登録されていません。"},
    {"kTimerUninstallFailed", messages::kTimerUninstallFailed,
     "カレンダー画像の自動更新の登録を解除できませんでした。"},
    {"kNoStyleFiles", messages::kNoStyleFiles,
     "スタイルファイルがありません。標準のスタイルで描きます。"},
    {"kWebPageFailed", messages::kWebPageFailed, "ホームページを開けませんでした。"},
};

TEST(Messages, FixedTextsAreWordForWord) {
  for (const PinnedText& t : kFixedTexts)
    EXPECT_EQ(std::string_view(t.shown), t.expected) << t.name;
}

TEST(Messages, OwnTextsAreAsWritten) {
  for (const PinnedText& t : kOwnTexts) EXPECT_EQ(std::string_view(t.shown), t.expected) << t.name;
}

}  // namespace
}  // namespace morvi
