// The demo's own texts: captions, labels, menus, the version window and the messages.
#pragma once

namespace circle::text {

inline constexpr const char* kCaption = "リサージュ曲線 デモ";
inline constexpr const char* kFrameX = "x";
inline constexpr const char* kFrameY = "y";
inline constexpr const char* kRowCaptions[] = {"AMP", "FRQ", "PHA", "OFS"};

inline constexpr const char* kStart = "描画";
inline constexpr const char* kClear = "画面消去";
inline constexpr const char* kNormal = "標準設定";
inline constexpr const char* kExit = "終了";

inline constexpr const char* kFileMenu = "ﾌｧｲﾙ(&F)";
inline constexpr const char* kExitItem = "終了(&X)";
inline constexpr const char* kHelpMenu = "ﾍﾙﾌﾟ(&H)";
inline constexpr const char* kAboutItem = "ﾊﾞｰｼﾞｮﾝ情報(&A)...";

inline constexpr const char* kAboutCaption = "ﾘｻｰｼﾞｭ曲線 ﾃﾞﾓのﾊﾞｰｼﾞｮﾝ情報";
inline constexpr const char* kAboutLines[] = {"Windows 95", "フレームメモリ サンプル アプリケーション",
                                              "ﾘｻｰｼﾞｭ曲線 ﾃﾞﾓ", "ﾊﾞｰｼﾞｮﾝ 1.0"};
inline constexpr const char* kOk = "OK";

inline constexpr const char* kBoardNotSelected = "指定のボードが選択できませんでした。";
inline constexpr const char* kLibraryMissing = "ボード ライブラリ ts_vbas を読み込めませんでした。";
inline constexpr const char* kNoDisplay = "ディスプレイを開けませんでした。";
inline constexpr const char* kDisplayCannotShow = "このディスプレイには表示できません。";

}  // namespace circle::text
