#pragma once
// Every text the program shows to its user (Japanese, UTF-8), in one place.

#include <cerrno>
#include <string>
#include <vector>

#include "files/atomic_file.h"

namespace morvi {

// The icon of a message box. Every box has one OK button and the caption as its title.
enum class MessageIcon { Information, Warning, Error };

}  // namespace morvi

namespace morvi::messages {

inline constexpr const char* kCaption = "Morvi";
inline constexpr const char* kHolidayFileBroken = "休日データが見つからないか、破損しています。";

// Line break inside a message box text.
inline constexpr const char* kNewLine = "\r\n";

// The drop pipeline.
inline constexpr const char* kNoFileExtension = "画像ファイルを指定してください。";
inline constexpr const char* kNotBmpOrJpeg = "画像ファイルを指定してください。(*.bmp,*.jpg)";
inline constexpr const char* kCalendarOverflows = "カレンダーが画像からはみ出ました。";
// Shown after the written file's name and a line break.
inline constexpr const char* kSavedUnderNameAbove = "上記ファイル名で保存しました。";
inline constexpr const char* kWallpaperNeedsBmp = "BMP形式以外は壁紙に設定できません";

inline constexpr const char* kNoFileDropped =
    "ファイルがドロップされていません。画像ファイル(*.bmp,*.jpg)をドロップしてください。";
inline constexpr const char* kBadBoardSize =
    "画像サイズには 1 から 16384 までの整数を入力してください。";
inline constexpr const char* kBoardOutOfMemory =
    "メモリーが足りないため、この大きさの画像を作成できません。";
inline constexpr const char* kPictureNotFound = "画像ファイルが見つかりません。";
inline constexpr const char* kPictureUnreadable = "画像ファイルを読み込めません。";
inline constexpr const char* kPictureEmpty = "画像ファイルが空です。";
inline constexpr const char* kPictureNotAPicture =
    "BMP 形式または JPEG 形式の画像として読み込めません。";
inline constexpr const char* kPictureCorrupt = "画像ファイルが壊れているか、途中で切れています。";
inline constexpr const char* kPictureTooLarge = "画像が大きすぎるため読み込めません。(2億画素まで)";
inline constexpr const char* kPictureTooComplex =
    "JPEG の構成が複雑すぎるため読み込めません。(スキャン 100 回、係数メモリー 256 MiB まで)";
inline constexpr const char* kPictureOutOfMemory = "メモリーが足りないため、画像を読み込めません。";
inline constexpr const char* kSettingsNotSaved = "設定ファイルを保存できませんでした。";
inline constexpr const char* kSettingsElsewhere =
    "プログラムのフォルダーに書き込めない場合は、書き込めるフォルダーにプログラムを置くか、インスト"
    "ー"
    "ルしてください。インストールすると、設定は ~/.config/morvi/Morvi.ini に保存されます。";
inline constexpr const char* kLastPictureNotSaved =
    "作成した画像の記録を設定ファイルに保存できませんでした。月が変わっても自動では更新されません"
    "。";
inline constexpr const char* kNoDocumentsFolder =
    "ドキュメントフォルダーが見つからないため、画像を保存できません。";
inline constexpr const char* kSaveFailed = "画像ファイルを保存できませんでした。";
// Why a file was not written; the old file, if any, is kept in every case.
inline constexpr const char* kWriteNotRegularFile =
    "保存先が通常のファイルではない (デバイス、FIFO、フォルダーなど) ため、置き換えません。";
inline constexpr const char* kWriteReadOnly = "保存先のファイルは読み取り専用です。";
inline constexpr const char* kWriteLinkRefused =
    "保存先のシンボリックリンクが別のユーザーのファイルかフォルダーを指しているため、書き込みません"
    "。";
inline constexpr const char* kWriteTooLarge =
    "ファイルの大きさの上限を超えるため、書き込めません。元のファイルはそのままです。";
inline constexpr const char* kWriteBusy =
    "ほかの Morvi (月替わりの自動更新など) が設定フォルダーを使用中です。しばらくしてからもう一度お"
    "試しください。";
inline constexpr const char* kWriteNoSpace =
    "ディスクの空きが足りないため、書き込めません。元のファイルはそのままです。";
inline constexpr const char* kWriteNotEncodable =
    "Shift_JIS で表せない文字を含むため、書き込めません。ファイルを UTF-8 (BOM 付き) "
    "で保存し直すと書き込めます。";
inline constexpr const char* kWriteTooLong =
    "記録する値 (ファイルのパスなど) が長すぎるため、書き込めません。";
inline constexpr const char* kWallpaperFailed = "壁紙を設定できませんでした。";
inline constexpr const char* kWallpaperNameNotUtf8 =
    "このデスクトップは、UTF-8 でない名前のフォルダーにある画像を壁紙にできません。ホームフォルダー"
    "(または XDG_DATA_HOME) の名前を UTF-8 にしてください。壁紙の設定は変えていません。";
inline constexpr const char* kPreviewFailed = "画像を開けませんでした。";

// morvi-cli refresh: the last drop made again for a new month.
inline constexpr const char* kRefreshNoRecord =
    "まだカレンダー画像を作成していないため、更新できません。Morvi に画像をドロップしてください。";
inline constexpr const char* kRefreshBrokenRecord =
    "設定ファイルにある作成記録が壊れているため、更新できません。画像をもう一度ドロップしてください"
    "。";
inline constexpr const char* kRefreshPictureGone =
    "元の画像が見つからないため、更新できません。移動または削除した場合は、画像をもう一度ドロップし"
    "てください。";
inline constexpr const char* kRefreshStyleGone =
    "スタイルファイルが見つからないため、更新できません。画像をもう一度ドロップしてください。";
inline constexpr const char* kRefreshUpToDate =
    "カレンダー画像は今月のものです。更新の必要はありません。";
inline constexpr const char* kRefreshRetryLater = "壁紙は次の更新でもう一度設定します。";
inline constexpr const char* kRefreshWallpaperLeftToUser =
    "壁紙は別の画像に変更されているため、そのままにします（「壁紙」にチェックを入れてドロップすると"
    "戻ります）。";
inline constexpr const char* kRefreshWallpaperPutBack =
    "ログインで消えていた壁紙を元に戻しました。";
inline constexpr const char* kRefreshSuperseded =
    "更新中に別の Morvi が新しい画像を保存したため、そちらを残しました。";

// morvi-cli install-timer / uninstall-timer.
inline constexpr const char* kTimerInstalled =
    "カレンダー画像を毎日確認し、月が変わったら描き直すように登録しました。";
inline constexpr const char* kAutostartInstalled =
    "ログインのたびにカレンダー画像を確認し、月が変わったら描き直すように登録しました。";
inline constexpr const char* kTimerInstallFailed =
    "カレンダー画像の自動更新を登録できませんでした。";
inline constexpr const char* kTimerUninstalled = "カレンダー画像の自動更新の登録を解除しました。";
inline constexpr const char* kTimerNotInstalled = "カレンダー画像の自動更新は登録されていません。";
inline constexpr const char* kTimerUninstallFailed =
    "カレンダー画像の自動更新の登録を解除できませんでした。";

// The main window.
inline constexpr const char* kNoStyleFiles =
    "スタイルファイルがありません。標準のスタイルで描きます。";
inline constexpr const char* kStyleError = "*Error*";  // author and description of a lost style
// A Windows build made without the drop pipeline.
inline constexpr const char* kComposeUnavailable =
    "この Windows 版には画像を作成する処理が入っていないため、画像を作成できません。";

// The About dialog.
inline constexpr const char* kWebPageFailed = "ホームページを開けませんでした。";

// Why a system call failed: the errno values that files and folders give, in the user's
// words; any other as its number.
inline std::string SystemErrorText(int error) {
  switch (error) {
    case EACCES:
      return "アクセスが許可されていません";
    case EPERM:
      return "操作が許可されていません";
    case ENOENT:
      return "ファイルまたはフォルダーがありません";
    case ENOTDIR:
      return "フォルダーではありません";
    case EISDIR:
      return "フォルダーです";
    case EROFS:
      return "読み取り専用のファイルシステムです";
    case ENOSPC:
      return "ディスクの空きがありません";
#ifdef EDQUOT  // not on Windows
    case EDQUOT:
      return "ディスク使用量の上限に達しています";
#endif
    case EFBIG:
      return "ファイルが大きすぎます";
    case EIO:
      return "読み書きのエラーです (ディスクの故障や接続の切断など)";
    case ELOOP:
      return "シンボリックリンクが多すぎるか、循環しています";
    case ENAMETOOLONG:
      return "名前が長すぎます";
    case EEXIST:
      return "すでにあります";
    case EBUSY:
    case ETXTBSY:
      return "使用中です";
    case EMFILE:
    case ENFILE:
      return "開いているファイルが多すぎます";
    case ENOMEM:
      return "メモリーが足りません";
    case EAGAIN:
      return "一時的に使えません";
    case EINTR:
      return "中断されました";
    case EINVAL:
      return "この操作には使えません";
    case EXDEV:
      return "別のファイルシステムにあります";
    case ENOTEMPTY:
      return "フォルダーが空ではありません";
#ifdef ESTALE  // not on Windows
    case ESTALE:
      return "ネットワーク上のファイルが古くなっています";
#endif
    case ETIMEDOUT:
      return "時間切れです";
    case ENXIO:
    case ENODEV:
      return "デバイスがありません";
    case EOPNOTSUPP:
      return "このファイルシステムではできません";
    default:
      return "システムエラー (番号 " + std::to_string(error) + ")";
  }
}

// The place and why, "PLACE: 理由"; empty when no system call failed.
inline std::string SystemFailureText(const SystemFailure& failure) {
  if (failure.error == 0) return {};
  if (failure.where.empty()) return SystemErrorText(failure.error);
  return failure.where + ": " + SystemErrorText(failure.error);
}

// Why a file was not written: the kind's own words, else the system call's; empty when
// nothing more can be said than the message's first line.
inline std::string WriteFailureText(FileWriteError error, const SystemFailure& system) {
  switch (error) {
    case FileWriteError::NotRegularFile:
      return kWriteNotRegularFile;
    case FileWriteError::ReadOnly:
      // A read-only file system names the place; a read-only file is the target itself.
      return system.error == EROFS ? SystemFailureText(system) : kWriteReadOnly;
    case FileWriteError::LinkRefused:
      return kWriteLinkRefused;
    case FileWriteError::TooLarge:
      return kWriteTooLarge;
    case FileWriteError::NoSpace:
      return kWriteNoSpace;
    case FileWriteError::Busy:
      return kWriteBusy;
    case FileWriteError::NotEncodable:
      return kWriteNotEncodable;
    case FileWriteError::TooLong:
      return kWriteTooLong;
    case FileWriteError::None:
    case FileWriteError::Failed:
      break;
  }
  return SystemFailureText(system);
}

inline std::string WriteFailureText(const WriteResult& result) {
  return WriteFailureText(result.error, result.system);
}

// A picture whose pixels the encoder could not turn into its format (no memory, say).
inline constexpr const char* kEncodeFailed = "画像を保存する形式に変換できませんでした。";

// A tool that did not do its part; its own words follow in ToolSaid.
inline std::string ToolNotInstalled(const std::vector<std::string>& tools) {
  if (tools.size() == 1) return tools.front() + " がインストールされていません";
  std::string names;
  for (const std::string& tool : tools) names += (names.empty() ? "" : "、") + tool;
  return names + " のどれもインストールされていません";
}
inline std::string ToolNotStarted(const std::string& tool) {
  return tool + " を起動できませんでした";
}
inline std::string ToolTimedOut(const std::string& tool) {
  return tool + " が時間内に終わらなかったため、止めました";
}
inline std::string ToolCrashed(const std::string& tool) { return tool + " が異常終了しました"; }
inline std::string ToolExited(const std::string& tool, int code) {
  return tool + " が終了コード " + std::to_string(code) + " で終わりました";
}
inline std::string ToolSaid(const std::string& tool, const std::string& said) {
  return "(" + tool + " の出力: " + said + ")";
}

// Why the wallpaper was not set, beside a tool's own failure.
inline constexpr const char* kWallpaperPictureMissing = "壁紙にする画像ファイルがありません。";
inline constexpr const char* kWallpaperNoCopyFolder =
    "壁紙のコピーを置くフォルダーがありません (HOME が設定されていません)。";
inline constexpr const char* kWallpaperCopyFailed = "壁紙用のコピーを作成できませんでした。";
inline constexpr const char* kNoDesktop =
    "デスクトップの種類がわかりません (XDG_CURRENT_DESKTOP などが設定されていません)。";
inline std::string UnknownDesktop(const std::string& name) {
  return "MORVI_DESKTOP=" + name + " に合う壁紙の設定方法がありません。";
}
inline constexpr const char* kWallpaperTurnedOff =
    "MORVI_DESKTOP=none のため、壁紙は設定しません。";
inline std::string WallpaperNotKept(const std::string& where) {
  return "デスクトップの設定 (" + where + ") に壁紙が保存されませんでした。";
}
inline constexpr const char* kWallpaperSettingsFailed =
    "デスクトップの設定ファイルを保存できませんでした。";
inline std::string NoDesktopRunning(const std::string& tool) {
  return tool + " のデスクトップが動いていません。";
}
inline constexpr const char* kWallpaperPathUnfit =
    "デスクトップが扱えない文字が画像ファイルのパスにあります。";
inline std::string WallpaperFormatUnfit(const std::string& extension) {
  return "xwallpaper は " + extension + " の画像を読めません。";
}
inline constexpr const char* kNoSessionBus =
    "セッションバスに接続できないため、デスクトップポータルに頼めません。";
inline constexpr const char* kNoPortal = "壁紙を設定できるデスクトップポータルがありません。";
inline constexpr const char* kPortalRefused = "デスクトップポータルが壁紙の設定を断りました。";
inline constexpr const char* kPortalNoAnswer =
    "デスクトップポータルから時間内に返事がありませんでした。";
inline constexpr const char* kPortalDeclined =
    "壁紙の設定は、デスクトップポータルの確認で取り消されました。";

// Why the refresh timer was not installed or removed, beside a file's or systemctl's reason.
inline constexpr const char* kNoConfigHome =
    "設定フォルダーがわかりません (XDG_CONFIG_HOME も HOME も設定されていません)。";
inline constexpr const char* kProgramPathUnfit =
    "morvi-cli のパスが絶対パスでないか制御文字を含むため、登録できません。";

}  // namespace morvi::messages
