#include "app/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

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
    {"kComposeUnavailable", messages::kComposeUnavailable,
     "この Windows 版には画像を作成する処理が入っていないため、画像を作成できません。"},
    {"kWriteNotEncodable", messages::kWriteNotEncodable,
     "Shift_JIS で表せない文字を含むため、書き込めません。ファイルを UTF-8 (BOM 付き) "
     "で保存し直すと書き込めます。"},
    {"kWriteTooLong", messages::kWriteTooLong,
     "記録する値 (ファイルのパスなど) が長すぎるため、書き込めません。"},
    {"kEncodeFailed", messages::kEncodeFailed, "画像を保存する形式に変換できませんでした。"},
    {"kWallpaperPictureMissing", messages::kWallpaperPictureMissing,
     "壁紙にする画像ファイルがありません。"},
    {"kWallpaperNoCopyFolder", messages::kWallpaperNoCopyFolder,
     "壁紙のコピーを置くフォルダーがありません (HOME が設定されていません)。"},
    {"kWallpaperCopyFailed", messages::kWallpaperCopyFailed,
     "壁紙用のコピーを作成できませんでした。"},
    {"kNoDesktop", messages::kNoDesktop,
     "デスクトップの種類がわかりません (XDG_CURRENT_DESKTOP などが設定されていません)。"},
    {"kWallpaperTurnedOff", messages::kWallpaperTurnedOff,
     "MORVI_DESKTOP=none のため、壁紙は設定しません。"},
    {"kWallpaperSettingsFailed", messages::kWallpaperSettingsFailed,
     "デスクトップの設定ファイルを保存できませんでした。"},
    {"kWallpaperPathUnfit", messages::kWallpaperPathUnfit,
     "デスクトップが扱えない文字が画像ファイルのパスにあります。"},
    {"kNoSessionBus", messages::kNoSessionBus,
     "セッションバスに接続できないため、デスクトップポータルに頼めません。"},
    {"kNoPortal", messages::kNoPortal, "壁紙を設定できるデスクトップポータルがありません。"},
    {"kPortalRefused", messages::kPortalRefused, "デスクトップポータルが壁紙の設定を断りました。"},
    {"kPortalNoAnswer", messages::kPortalNoAnswer,
     "デスクトップポータルから時間内に返事がありませんでした。"},
    {"kPortalDeclined", messages::kPortalDeclined,
     "壁紙の設定は、デスクトップポータルの確認で取り消されました。"},
    {"kNoConfigHome", messages::kNoConfigHome,
     "設定フォルダーがわかりません (XDG_CONFIG_HOME も HOME も設定されていません)。"},
    {"kProgramPathUnfit", messages::kProgramPathUnfit,
     "morvi-cli のパスが絶対パスでないか制御文字を含むため、登録できません。"},
};

TEST(Messages, FixedTextsAreWordForWord) {
  for (const PinnedText& t : kFixedTexts)
    EXPECT_EQ(std::string_view(t.shown), t.expected) << t.name;
}

TEST(Messages, OwnTextsAreAsWritten) {
  for (const PinnedText& t : kOwnTexts) EXPECT_EQ(std::string_view(t.shown), t.expected) << t.name;
}

// The system's reasons inside the messages are Japanese too: errno values in words, any other
// as its number, never the C library's English.
TEST(Messages, SystemErrorsInWords) {
  const std::pair<int, const char*> cases[] = {
      {EACCES, "アクセスが許可されていません"},
      {EPERM, "操作が許可されていません"},
      {ENOENT, "ファイルまたはフォルダーがありません"},
      {ENOTDIR, "フォルダーではありません"},
      {EISDIR, "フォルダーです"},
      {EROFS, "読み取り専用のファイルシステムです"},
      {ENOSPC, "ディスクの空きがありません"},
      {EDQUOT, "ディスク使用量の上限に達しています"},
      {EFBIG, "ファイルが大きすぎます"},
      {EIO, "読み書きのエラーです (ディスクの故障や接続の切断など)"},
      {ELOOP, "シンボリックリンクが多すぎるか、循環しています"},
      {ENAMETOOLONG, "名前が長すぎます"},
      {EEXIST, "すでにあります"},
      {EBUSY, "使用中です"},
      {ETXTBSY, "使用中です"},
      {EMFILE, "開いているファイルが多すぎます"},
      {ENFILE, "開いているファイルが多すぎます"},
      {ENOMEM, "メモリーが足りません"},
      {EAGAIN, "一時的に使えません"},
      {EINTR, "中断されました"},
      {EINVAL, "この操作には使えません"},
      {EXDEV, "別のファイルシステムにあります"},
      {ENOTEMPTY, "フォルダーが空ではありません"},
      {ESTALE, "ネットワーク上のファイルが古くなっています"},
      {ETIMEDOUT, "時間切れです"},
      {ENXIO, "デバイスがありません"},
      {ENODEV, "デバイスがありません"},
      {EOPNOTSUPP, "このファイルシステムではできません"},
      {ECHILD, "システムエラー (番号 10)"},
  };
  for (const auto& [error, text] : cases)
    EXPECT_EQ(messages::SystemErrorText(error), text) << error;
}

TEST(Messages, ToolFailuresInWords) {
  EXPECT_EQ(messages::ToolNotInstalled({"gsettings"}), "gsettings がインストールされていません");
  EXPECT_EQ(messages::ToolNotInstalled({"qdbus", "dbus-send", "plasma-apply-wallpaperimage"}),
            "qdbus、dbus-send、plasma-apply-wallpaperimage のどれもインストールされていません");
  EXPECT_EQ(messages::ToolNotStarted("systemctl"), "systemctl を起動できませんでした");
  EXPECT_EQ(messages::ToolTimedOut("systemctl"),
            "systemctl が時間内に終わらなかったため、止めました");
  EXPECT_EQ(messages::ToolCrashed("feh"), "feh が異常終了しました");
  EXPECT_EQ(messages::ToolExited("xfconf-query", 1), "xfconf-query が終了コード 1 で終わりました");
  EXPECT_EQ(messages::ToolSaid("xfconf-query", "Property does not exist"),
            "(xfconf-query の出力: Property does not exist)");
  EXPECT_EQ(messages::UnknownDesktop("beos"),
            "MORVI_DESKTOP=beos に合う壁紙の設定方法がありません。");
  EXPECT_EQ(messages::WallpaperNotKept("xfce4-desktop"),
            "デスクトップの設定 (xfce4-desktop) に壁紙が保存されませんでした。");
  EXPECT_EQ(messages::NoDesktopRunning("pcmanfm-qt"),
            "pcmanfm-qt のデスクトップが動いていません。");
  EXPECT_EQ(messages::WallpaperFormatUnfit(".png"), "xwallpaper は .png の画像を読めません。");
}

TEST(Messages, WriteFailuresInWords) {
  const SystemFailure denied{"/home/taro/.config/morvi", EACCES};
  struct Case {
    FileWriteError error;
    SystemFailure system;
    std::string text;
  };
  const Case cases[] = {
      {FileWriteError::Failed, denied, "/home/taro/.config/morvi: アクセスが許可されていません"},
      {FileWriteError::Failed, {"", EIO}, "読み書きのエラーです (ディスクの故障や接続の切断など)"},
      {FileWriteError::Failed, {}, ""},  // nothing known beyond the message's first line
      {FileWriteError::NotRegularFile, denied, messages::kWriteNotRegularFile},
      {FileWriteError::ReadOnly, {"/a/Morvi.ini", EACCES}, messages::kWriteReadOnly},
      {FileWriteError::ReadOnly,
       {"/media/cd", EROFS},
       "/media/cd: 読み取り専用のファイルシステムです"},
      {FileWriteError::LinkRefused, {}, messages::kWriteLinkRefused},
      {FileWriteError::TooLarge, {"/a/morvi.bmp", EFBIG}, messages::kWriteTooLarge},
      {FileWriteError::NoSpace, {"/a/morvi.bmp", ENOSPC}, messages::kWriteNoSpace},
      {FileWriteError::Busy, {}, messages::kWriteBusy},
      {FileWriteError::NotEncodable, {}, messages::kWriteNotEncodable},
      {FileWriteError::TooLong, {}, messages::kWriteTooLong},
  };
  for (const Case& c : cases) {
    WriteResult result{false, "English for the log", c.error, c.system};
    EXPECT_EQ(messages::WriteFailureText(result), c.text) << static_cast<int>(c.error);
  }
}

}  // namespace
}  // namespace morvi
