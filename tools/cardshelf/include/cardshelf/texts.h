// Cardshelf's own texts, in UTF-8 (the widgets show them as they stand).
#pragma once

namespace kv::cardshelf::text {

// Window titles end with this after " - ", as in "NewKvVfs - KV520虚拟文件系统管理器" in the start-up test.
inline constexpr const char* kAppTitle = "KV520虚拟文件系统管理器";
inline constexpr const char* kIdlePrompt = "就绪";
// The title a document has before it is first saved or opened.
inline constexpr const char* kNewTitle = "NewKvVfs";
inline constexpr const char* kFilter = "KV520虚拟文件系统文件 (*.kvfs)";
// Written in the framework's "name|pattern|...||" form, which UserPort's file choosers take; it
// lists every file first, then .bin files.
inline constexpr const char* kDiskFilter = "All Files (*.*)|*.*|Bin files (*.bin)|*.bin||";
// The open and save dialogs of images: kFilter's files, then every file.
inline constexpr const char* kDocumentFilter = "KV520虚拟文件系统文件 (*.kvfs)|*.kvfs|所有文件 (*.*)|*.*||";
// FormatText puts the document's title in place of %1.
inline constexpr const char* kSavePrompt = "是否将改动保存到 %1？";
inline constexpr const char* kAskCaption = "询问";
// "%s操作失败, 错误信息：%s!" with the operation and the image library's text.
inline constexpr const char* kOperationFailed = "%1操作失败, 错误信息：%2!";
inline constexpr const char* kOpOpen = "打开文件";
inline constexpr const char* kOpSave = "保存文件";
inline constexpr const char* kOpCreateFolder = "创建文件夹";
inline constexpr const char* kOpCreateFile = "创建文件";
inline constexpr const char* kOpImport = "导入文件";
inline constexpr const char* kOpExport = "导出文件";
inline constexpr const char* kOpPaste = "粘贴";
inline constexpr const char* kOpDelete = "删除";
// Shown when a clipboard entry has left the image since it was copied; unlike a refusal, it stops
// the paste.
inline constexpr const char* kPasteSourceGone = "粘贴操作出错，无法从原始位置读数据！";
// %1 is the disk file's path.
inline constexpr const char* kCannotOpenFile = "无法打开文件 %1 !";
inline constexpr const char* kConfirmDeleteEntries = "确实要删除这些文件(文件夹)么? ";
inline constexpr const char* kConfirmDeleteFolder = "确实要删除该目录么? ";
inline constexpr const char* kConfirmEraseRoot = "擦除根目录将导致整个虚拟文件系统清空, 确实要擦除么? ";
inline constexpr const char* kPathPane = "当前路径：%1";
// Shows a blank where kPathPane would put the current path.
inline constexpr const char* kPathPaneInitial = "当前路径： ";
// %1 is the current folder's free byte count.
inline constexpr const char* kFreePane = "剩余空间 %1 字节";

// Dialog checks.
inline constexpr const char* kEnterPositiveInteger = "请输入一个正整数。";
inline constexpr const char* kEnterId = "请输入文件ID！";
inline constexpr const char* kFolderIdReserved = "目录ID为保留,请更改！";
inline constexpr const char* kFileIdReserved = "文件ID为保留,请更改！";
// %1 is the free byte count; the new-folder check shows this for a size of 0 or one above it.
inline constexpr const char* kFolderSizeRange = "当前文件夹剩余空间%1字节，不能大于该空间也不能小于或等于0";
// %1 is the free byte count and %2 the file header size; the allowed sizes run from 1 to their
// unsigned difference.
inline constexpr const char* kFileSizeRange =
    "当前文件夹剩余空间%1字节，不能大于剩余空间－文件头大小（%2）,也不能小于或等于0";
// The one message of BrowseImportFile: it is shown when no size fits.
inline constexpr const char* kNoRoomForFile = "当前目录空间不足建立文件!";

// List columns and file types.
inline constexpr const char* kColumnName = "文件名";
inline constexpr const char* kColumnSize = "大小/可用空间(字节)";
inline constexpr const char* kColumnType = "属性";
inline constexpr const char* kColumnState = "状态";
inline constexpr const char* kFolderType = "文件夹";

// Tree items.
inline constexpr const char* kTopItem = "KV520 VFS";
inline constexpr const char* kRootItem = "ROOT DIR(MF)";

}  // namespace kv::cardshelf::text
