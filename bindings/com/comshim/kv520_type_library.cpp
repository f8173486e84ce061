// The type library ComshimLib: the class KV520, its interface IKV520 and the device
// library's enumerations, with their help strings in GBK.
#include "comshim/kv520_type_library.h"

#include "comshim/ikv520.h"

namespace kv::com {
namespace {

// The memid is the member's position in its enumeration; the value is the library's constant cast
// to LONG. Position and value are separate, so the table order need not follow the values.
constexpr VARDESC Member(MEMBERID memid, const OLECHAR* name, std::uint32_t value, const char* help) {
  return VARDESC{memid, name, static_cast<LONG>(value), help};
}

// Type indexes in the library; enumeration parameters refer to them.
enum : HREFTYPE {
  // These values must follow the order of kTypes. The static_assert below checks only the count,
  // not the order.
  kClassIndex = 0,
  // Index 1, handed out by Kv520InterfaceTypeIndex for GetTypeInfo, GetIDsOfNames and Invoke.
  kInterfaceIndex,
  // Index 2, the type of Control's dwCtrlCode.
  kControlTypeIndex,
  kDirTypeIndex,
  kPinTypeIndex,
  kFileTypeIndex,
  kErrorTypeIndex,
  kTokenTypeIndex,
  // 8, the number of entries kTypes must have.
  kTypeCount
};

// Parameter shapes.
constexpr TYPEDESC kLong{VT_I4, 0, HREFTYPE_NONE};
// The pointer shapes differ from their value forms only by the 1 in the middle field.
constexpr TYPEDESC kLongPtr{VT_I4, 1, HREFTYPE_NONE};
constexpr TYPEDESC kULongPtr{VT_UI4, 1, HREFTYPE_NONE};
constexpr TYPEDESC kBstr{VT_BSTR, 0, HREFTYPE_NONE};
constexpr TYPEDESC kBstrPtr{VT_BSTR, 1, HREFTYPE_NONE};
// Used for every client byte buffer and for the Atr and ID results.
constexpr TYPEDESC kVariantPtr{VT_VARIANT, 1, HREFTYPE_NONE};
// A VT_USERDEFINED reference to a type by index; for example, Enumeration(kPinTypeIndex) refers to
// entry 4, KV_PIN_TYPE.
constexpr TYPEDESC Enumeration(HREFTYPE type) { return TYPEDESC{VT_USERDEFINED, 0, type}; }

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOut = PARAMFLAG_FOUT;
// Used for the arrays the library fills in place, such as OutBuffer.
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;
// Out plus retval: automation clients see this last parameter as the member's return value. It
// pairs with the Ret* accessors in CallMember.
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// In each parameter array, position is the index that CallMember reads.
constexpr PARAMDESC kEnumParams[] = {{u"dwDevCount", kLongPtr, kRetval}};
constexpr PARAMDESC kOpenParams[] = {{u"dwDevIndex", kLong, kIn}};
// Order 0 to 4 matches Long(0), Variant(1), Long(2), Variant(3) and LongOut(4) in CallMember.
constexpr PARAMDESC kControlParams[] = {{u"dwCtrlCode", Enumeration(kControlTypeIndex), kIn},
                                        {u"InBuffer", kVariantPtr, kIn},
                                        {u"dwInBufLen", kLong, kIn},
                                        {u"OutBuffer", kVariantPtr, kInOut},
                                        {u"pdwBytesReturn", kLongPtr, kOut}};
constexpr PARAMDESC kCreateDirParams[] = {{u"bstrFileID", kBstr, kIn},
                                          {u"dwDirSize", kLong, kIn},
                                          {u"dirCreateType", Enumeration(kDirTypeIndex), kIn}};
constexpr PARAMDESC kChangeDirParams[] = {{u"bstrDirPath", kBstr, kIn}};
constexpr PARAMDESC kEraseDirParams[] = {{u"bstrSubDirID", kBstr, kIn}};
constexpr PARAMDESC kVerifyPinParams[] = {{u"PinValue", kVariantPtr, kIn},
                                          {u"pinType", Enumeration(kPinTypeIndex), kIn}};
constexpr PARAMDESC kChangePinParams[] = {{u"OldPinValue", kVariantPtr, kIn},
                                          {u"NewPinValue", kVariantPtr, kIn},
                                          {u"pinType", Enumeration(kPinTypeIndex), kIn},
                                          {u"dwNewTryCount", kLong, kIn}};
constexpr PARAMDESC kWriteFileParams[] = {{u"bstrFileID", kBstr, kIn},
                                          {u"dwOffset", kLong, kIn},
                                          {u"FileData", kVariantPtr, kIn},
                                          {u"dwDataLen", kLong, kIn}};
constexpr PARAMDESC kExecuteParams[] = {{u"bstrFileID", kBstr, kIn},
                                        {u"InBuffer", kVariantPtr, kIn},
                                        {u"dwInBufSize", kLong, kIn},
                                        {u"OutBuffer", kVariantPtr, kInOut},
                                        {u"pdwBytesReturn", kLongPtr, kOut}};
constexpr PARAMDESC kCreateFileParams[] = {{u"bstrFileID", kBstr, kIn},
                                           {u"dwFileSize", kLong, kIn},
                                           {u"fileType", Enumeration(kFileTypeIndex), kIn}};
// Both key arrays are in/out because the library writes the generated key files into the client's
// arrays.
constexpr PARAMDESC kGenerateRsaKeyParams[] = {{u"dwBits", kLong, kIn},
                                               {u"dwExp", kLong, kIn},
                                               {u"bstrPubKeyFileID", kBstr, kIn},
                                               {u"bstrPriKeyFileID", kBstr, kIn},
                                               {u"PubKeyData", kVariantPtr, kInOut},
                                               {u"PriKeyData", kVariantPtr, kInOut}};
// The message comes back as the retval BSTR, read with RetBstr.
constexpr PARAMDESC kFormatErrorMessageParams[] = {{u"dwErrorCode", kLong, kIn}, {u"pErrorMsg", kBstrPtr, kRetval}};
// Shared by Version, Customer and AtrLen.
constexpr PARAMDESC kULongProperty[] = {{u"pVal", kULongPtr, kRetval}};
// Shared by Atr and ID.
constexpr PARAMDESC kVariantProperty[] = {{u"pVal", kVariantPtr, kRetval}};

// The seven IUnknown and IDispatch entries come first in the vtable.
constexpr SHORT Slot(int member) { return static_cast<SHORT>((7 + member) * sizeof(void*)); }

// The parameter count comes from the array size. The vtable offset comes from the DISPID, so
// DISPIDs must run from 1 in IKV520's vtable order. For example, DISPID 4 on a 64-bit build gives
// (7 + 3) * 8 = 80.
template <size_t N>
constexpr FUNCDESC Method(DISPID id, const OLECHAR* name, const PARAMDESC (&params)[N], const char* help) {
  return FUNCDESC{id, name, INVOKE_FUNC, params, static_cast<SHORT>(N), Slot(id - 1), VT_HRESULT, help};
}
// The overload for members without parameters, such as Close.
constexpr FUNCDESC Method(DISPID id, const OLECHAR* name, const char* help) {
  return FUNCDESC{id, name, INVOKE_FUNC, nullptr, 0, Slot(id - 1), VT_HRESULT, help};
}
// A get-only property; there are no put entries, so properties cannot be assigned through Invoke.
template <size_t N>
constexpr FUNCDESC Property(DISPID id, const OLECHAR* name, const PARAMDESC (&params)[N], const char* help) {
  return FUNCDESC{id, name, INVOKE_PROPERTYGET, params, static_cast<SHORT>(N), Slot(id - 1), VT_HRESULT, help};
}

// Each entry's slot comes from its DISPID, not its place in this array. The array is the set that
// FindFunc is given through the interface's type description.
constexpr FUNCDESC kInterfaceFuncs[] = {
    Method(DISPID_KV520_Enum, u"Enum", kEnumParams, "method Enum"),
    Method(DISPID_KV520_Open, u"Open", kOpenParams, "method Open"),
    Method(DISPID_KV520_Close, u"Close", "method Close"),
    Method(DISPID_KV520_Control, u"Control", kControlParams, "method Control"),
    Method(DISPID_KV520_CreateDir, u"CreateDir", kCreateDirParams, "method CreateDir"),
    Method(DISPID_KV520_ChangeDir, u"ChangeDir", kChangeDirParams, "method ChangeDir"),
    Method(DISPID_KV520_EraseDir, u"EraseDir", kEraseDirParams, "method EraseDir"),
    Method(DISPID_KV520_VerifyPin, u"VerifyPin", kVerifyPinParams, "method VerifyPin"),
    Method(DISPID_KV520_ChangePin, u"ChangePin", kChangePinParams, "method ChangePin"),
    Method(DISPID_KV520_WriteFile, u"WriteFile", kWriteFileParams, "method WriteFile"),
    Method(DISPID_KV520_Execute, u"Execute", kExecuteParams, "method Execute"),
    Method(DISPID_KV520_CreateFile, u"CreateFile", kCreateFileParams, "method CreateFile"),
    Method(DISPID_KV520_GenerateRsaKey, u"GenerateRsaKey", kGenerateRsaKeyParams, "method GenerateRsaKey"),
    Method(DISPID_KV520_FormatErrorMessage, u"FormatErrorMessage", kFormatErrorMessageParams,
           "method FormatErrorMessage"),
    Property(DISPID_KV520_Version, u"Version", kULongProperty, "property Version"),
    Property(DISPID_KV520_Customer, u"Customer", kULongProperty, "property Customer"),
    Property(DISPID_KV520_Atr, u"Atr", kVariantProperty, "property Atr"),
    Property(DISPID_KV520_ID, u"ID", kVariantProperty, "property ID"),
    Property(DISPID_KV520_AtrLen, u"AtrLen", kULongProperty, "property AtrLen"),
};
// 19 entries; this count also sizes the interface's vtable in kTypes.
constexpr WORD kInterfaceFuncCount = sizeof kInterfaceFuncs / sizeof kInterfaceFuncs[0];

// The coclass implements one type: the interface at index 1.
constexpr HREFTYPE kClassImplements[] = {kInterfaceIndex};

// Code 50 (the clock status) is left out of the published control codes.
constexpr VARDESC kControlTypes[] = {
    Member(0, u"KV_LED_UP", KV_LED_UP, "LED\xB5\xC6\xC1\xC1"),  // LED灯亮
    Member(1, u"KV_LED_DOWN", KV_LED_DOWN, "LED\xB5\xC6\xC3\xF0"),  // LED灯灭
    Member(2, u"KV_LED_WINK", KV_LED_WINK, "LED\xB5\xC6\xC9\xC1\xCB\xB8"),  // LED灯闪烁
    Member(3, u"KV_GET_DEVICE_TYPE", KV_GET_DEVICE_TYPE, "\xBB\xF1\xB5\xC3\xC9\xE8\xB1\xB8\xC0\xE0\xD0\xCD"),  // 获得设备类型
    Member(4, u"KV_GET_SERIAL_NUMBER", KV_GET_SERIAL_NUMBER, "\xBB\xF1\xC8\xA1\xD3\xB2\xBC\xFE\xD0\xF2\xC1\xD0\xBA\xC5"),  // 获取硬件序列号
    Member(5, u"KV_GET_DEVICE_USABLE_SPACE", KV_GET_DEVICE_USABLE_SPACE, "\xBB\xF1\xB5\xC3\xC9\xE8\xB1\xB8\xBF\xD5\xBC\xE4\xB4\xF3\xD0\xA1"),  // 获得设备空间大小
    Member(6, u"KV_GET_DEVICE_ATR", KV_GET_DEVICE_ATR, "\xBB\xF1\xB5\xC3\xC9\xE8\xB1\xB8" "ATR"),  // 获得设备ATR
    Member(7, u"KV_GET_CUSTOMER_NAME", KV_GET_CUSTOMER_NAME, "\xBB\xF1\xB5\xC3\xBF\xCD\xBB\xA7\xBA\xC5"),  // 获得客户号
    Member(8, u"KV_GET_MANUFACTURE_DATE", KV_GET_MANUFACTURE_DATE, "\xBB\xF1\xB5\xC3\xC9\xFA\xB2\xFA\xC8\xD5\xC6\xDA"),  // 获得生产日期
    Member(9, u"KV_GET_DF_AVAILABLE_SPACE", KV_GET_DF_AVAILABLE_SPACE, "\xBB\xF1\xB5\xC3\xB5\xB1\xC7\xB0\xC4\xBF\xC2\xBC\xB5\xC4\xCA\xA3\xD3\xE0\xBF\xD5\xBC\xE4"),  // 获得当前目录的剩余空间
    Member(10, u"KV_GET_EF_INFO", KV_GET_EF_INFO, "\xBB\xF1\xB5\xC3\xD6\xB8\xB6\xA8\xCE\xC4\xBC\xFE\xD0\xC5\xCF\xA2"),  // 获得指定文件信息
    Member(11, u"KV_GET_COS_VERSION", KV_GET_COS_VERSION, "\xBB\xF1\xB5\xC3" "COS\xB0\xE6\xB1\xBE\xD0\xC5\xCF\xA2"),  // 获得COS版本信息
    Member(12, u"KV_GET_CURRENT_TIME", KV_GET_CURRENT_TIME, "\xBB\xF1\xB5\xC3\xCB\xF8\xC4\xDA\xCA\xB1\xD6\xD3\xD0\xBE\xC6\xAC\xCA\xB1\xBC\xE4"),  // 获得锁内时钟芯片时间
    Member(13, u"KV_SET_DEVICE_ATR", KV_SET_DEVICE_ATR, "\xC9\xE8\xD6\xC3\xC9\xE8\xB1\xB8" "ATR"),  // 设置设备ATR
    Member(14, u"KV_SET_DEVICE_TYPE", KV_SET_DEVICE_TYPE, "\xC9\xE8\xD6\xC3\xBF\xA8\xC0\xE0\xD0\xCD"),  // 设置卡类型
    Member(15, u"KV_SET_CUSTOMER_NAME", KV_SET_CUSTOMER_NAME, "\xD3\xC9\xD6\xD6\xD7\xD3\xB2\xFA\xC9\xFA\xBF\xCD\xBB\xA7\xBA\xC5"),  // 由种子产生客户号
    Member(16, u"KV_RESET_DEVICE", KV_RESET_DEVICE, "\xB8\xB4\xCE\xBB\xC9\xE8\xB1\xB8"),  // 复位设备
};
// Two members, memids 0 and 1.
constexpr VARDESC kDirTypes[] = {
    Member(0, u"KV_ROOT_DIR", KV_ROOT_DIR, "\xB8\xF9\xC4\xBF\xC2\xBC"),  // 根目录
    Member(1, u"KV_SUB_DIR", KV_SUB_DIR, "\xD7\xD3\xC4\xBF\xC2\xBC"),  // 子目录
};
// Two members, memids 0 and 1.
constexpr VARDESC kPinTypes[] = {
    Member(0, u"KV_USER_PIN", KV_USER_PIN, "\xD3\xC3\xBB\xA7PIN"),  // 用户PIN
    Member(1, u"KV_DEV_PIN", KV_DEV_PIN, "\xBF\xAA\xB7\xA2\xC9\xCCPIN"),  // 开发商PIN
};
// Five members, memids 0 to 4.
constexpr VARDESC kFileTypes[] = {
    Member(0, u"FILE_TYPE_EXE", FILE_TYPE_EXE, "\xBF\xC9\xD6\xB4\xD0\xD0\xCE\xC4\xBC\xFE"),  // 可执行文件
    Member(1, u"FILE_TYPE_DATA", FILE_TYPE_DATA, "\xCA\xFD\xBE\xDD\xCE\xC4\xBC\xFE"),  // 数据文件
    Member(2, u"FILE_TYPE_RSA_PUBLIC", FILE_TYPE_RSA_PUBLIC, "RSA \xB9\xAB\xD4\xBF\xCE\xC4\xBC\xFE"),  // RSA 公钥文件
    Member(3, u"FILE_TYPE_RSA_PRIVATE", FILE_TYPE_RSA_PRIVATE, "RSA \xCB\xBD\xD4\xBF\xCE\xC4\xBC\xFE"),  // RSA 私钥文件
    Member(4, u"FILE_TYPE_INTERNAL_EXE", FILE_TYPE_INTERNAL_EXE, "\xBF\xC9\xD6\xB4\xD0\xD0\xCE\xC4\xBC\xFE(\xB2\xBB\xBF\xC9\xB6\xC1\xD0\xB4)"),  // 可执行文件(不可读写)
};
// The named codes; KV_E_INCORRECT_PIN carries the text of index 12.
constexpr VARDESC kErrorTypes[] = {
    Member(0, u"KV_S_SUCCESS", KV_S_SUCCESS, "\xB2\xD9\xD7\xF7\xB3\xC9\xB9\xA6"),  // 操作成功
    Member(1, u"KV_E_KEY_REMOVED", KV_E_KEY_REMOVED, "\xC9\xE8\xB1\xB8\xCE\xB4\xC1\xAC\xBD\xD3\xA3\xAC\xBB\xF2\xD5\xDF\xB1\xBB\xD2\xC6\xB3\xFD"),  // 设备未连接，或者被移除
    Member(2, u"KV_E_INVALID_PARAMETER", KV_E_INVALID_PARAMETER, "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3"),  // 参数错误
    Member(3, u"KV_E_COMM_ERROR", KV_E_COMM_ERROR, "\xCD\xA8\xD1\xB6\xB4\xED\xCE\xF3\xA3\xAC\xC0\xFD\xC8\xE7\xCA\xFD\xBE\xDD\xB4\xAB\xCA\xE4\xB3\xAC\xCA\xB1"),  // 通讯错误，例如数据传输超时
    Member(4, u"KV_E_INSUFFICIENT_BUFFER", KV_E_INSUFFICIENT_BUFFER, "\xBB\xBA\xB3\xE5\xC7\xF8\xBF\xD5\xBC\xE4\xB2\xBB\xD7\xE3"),  // 缓冲区空间不足
    Member(5, u"KV_E_NO_LIST", KV_E_NO_LIST, "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xC9\xE8\xB1\xB8\xC1\xD0\xB1\xED"),  // 没有找到设备列表
    Member(6, u"KV_E_DEVPIN_NOT_CHECK", KV_E_DEVPIN_NOT_CHECK, "\xBF\xAA\xB7\xA2\xC9\xCC\xBF\xDA\xC1\xEE\xC3\xBB\xD3\xD0\xD1\xE9\xD6\xA4"),  // 开发商口令没有验证
    Member(7, u"KV_E_USERPIN_NOT_CHECK", KV_E_USERPIN_NOT_CHECK, "\xD3\xC3\xBB\xA7\xBF\xDA\xC1\xEE\xC3\xBB\xD3\xD0\xD1\xE9\xD6\xA4"),  // 用户口令没有验证
    Member(8, u"KV_E_RSA_FILE_FORMAT_ERROR", KV_E_RSA_FILE_FORMAT_ERROR, "RSA\xCE\xC4\xBC\xFE\xB8\xF1\xCA\xBD\xB4\xED\xCE\xF3"),  // RSA文件格式错误
    Member(9, u"KV_E_DIR_NOT_FOUND", KV_E_DIR_NOT_FOUND, "\xC4\xBF\xC2\xBC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD"),  // 目录没有找到
    Member(10, u"KV_E_ACCESS_DENIED", KV_E_ACCESS_DENIED, "\xB7\xC3\xCE\xCA\xB1\xBB\xBE\xDC\xBE\xF8"),  // 访问被拒绝
    Member(11, u"KV_E_ALREADY_INITIALIZED", KV_E_ALREADY_INITIALIZED, "\xB2\xFA\xC6\xB7\xD2\xD1\xBE\xAD\xB3\xF5\xCA\xBC\xBB\xAF"),  // 产品已经初始化
    Member(12, u"KV_E_INCORRECT_PIN", KV_E_INCORRECT_PIN, "\xC3\xDC\xC2\xEB\xB2\xBB\xD5\xFD\xC8\xB7"),  // 密码不正确
    Member(13, u"KV_E_DF_SIZE", KV_E_DF_SIZE, "\xD6\xB8\xB6\xA8\xB5\xC4\xC4\xBF\xC2\xBC\xBF\xD5\xBC\xE4\xB4\xF3\xD0\xA1\xB2\xBB\xB9\xBB"),  // 指定的目录空间大小不够
    Member(14, u"KV_E_FILE_EXISTED", KV_E_FILE_EXISTED, "\xCE\xC4\xBC\xFE\xD2\xD1\xB4\xE6\xD4\xDA"),  // 文件已存在
    Member(15, u"KV_E_UNSUPPORTED", KV_E_UNSUPPORTED, "\xB9\xA6\xC4\xDC\xB2\xBB\xD6\xA7\xB3\xD6\xBB\xF2\xC9\xD0\xCE\xB4\xBD\xA8\xC1\xA2\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3"),  // 功能不支持或尚未建立文件系统
    Member(16, u"KV_E_FILE_NOT_FOUND", KV_E_FILE_NOT_FOUND, "\xCE\xB4\xD5\xD2\xB5\xBD\xD6\xB8\xB6\xA8\xB5\xC4\xCE\xC4\xBC\xFE"),  // 未找到指定的文件
    Member(17, u"KV_E_ALREADY_OPENED", KV_E_ALREADY_OPENED, "\xBF\xA8\xD2\xD1\xBE\xAD\xB1\xBB\xB4\xF2\xBF\xAA"),  // 卡已经被打开
    Member(18, u"KV_E_DIRECTORY_EXIST", KV_E_DIRECTORY_EXIST, "\xC4\xBF\xC2\xBC\xD2\xD1\xB4\xE6\xD4\xDA"),  // 目录已存在
    Member(19, u"KV_E_CODE_RANGE", KV_E_CODE_RANGE, "\xD0\xE9\xC4\xE2\xBB\xFA\xC4\xDA\xB4\xE6\xB5\xD8\xD6\xB7\xD2\xE7\xB3\xF6"),  // 虚拟机内存地址溢出
    Member(20, u"KV_E_INVALID_POINTER", KV_E_INVALID_POINTER, "\xD0\xE9\xC4\xE2\xBB\xFA\xB4\xED\xCE\xF3\xB5\xC4\xD6\xB8\xD5\xEB"),  // 虚拟机错误的指针
    Member(21, u"KV_E_GENERAL_FILESYSTEM", KV_E_GENERAL_FILESYSTEM, "\xB3\xA3\xB9\xE6\xCE\xC4\xBC\xFE\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3"),  // 常规文件系统错误
    Member(22, u"KV_E_OFFSET_BEYOND", KV_E_OFFSET_BEYOND, "\xCE\xC4\xBC\xFE\xC6\xAB\xD2\xC6\xC1\xBF\xB3\xAC\xB3\xF6\xCE\xC4\xBC\xFE\xB4\xF3\xD0\xA1"),  // 文件偏移量超出文件大小
    Member(23, u"KV_E_FILE_TYPE_MISMATCH", KV_E_FILE_TYPE_MISMATCH, "\xCE\xC4\xBC\xFE\xC0\xE0\xD0\xCD\xB2\xBB\xC6\xA5\xC5\xE4"),  // 文件类型不匹配
    Member(24, u"KV_E_PIN_BLOCKED", KV_E_PIN_BLOCKED, "PIN\xC2\xEB\xCB\xF8\xCB\xC0"),  // PIN码锁死
    Member(25, u"KV_E_INVALID_CONTEXT", KV_E_INVALID_CONTEXT, "KVContext \xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3"),  // KVContext 参数错误
    Member(26, u"KV_E_ERROR_UNKNOWN", KV_E_ERROR_UNKNOWN, "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3"),  // 未知错误
};
// Three members, memids 0 to 3 exclusive.
constexpr VARDESC kTokenTypes[] = {
    Member(0, u"KV_TOKEN_TYPE_PKI", KV_TOKEN_TYPE_PKI, "\xC9\xED\xB7\xDD\xC8\xCF\xD6\xA4\xCB\xF8\xC0\xE0\xD0\xCD"),  // 身份认证锁类型
    Member(1, u"KV_TOKEN_TYPE_DONGLE", KV_TOKEN_TYPE_DONGLE, "\xBC\xD3\xC3\xDC\xCB\xF8\xC0\xE0\xD0\xCD"),  // 加密锁类型
    Member(2, u"KV_TOKEN_TYPE_EMPTY", KV_TOKEN_TYPE_EMPTY, "\xBF\xD5\xCB\xF8\xC0\xE0\xD0\xCD"),  // 空锁类型
};

// An enumeration has no GUID and no functions; its member count goes into the TYPEATTR, and only
// the variables slot of the description is filled.
template <size_t N>
constexpr TypeDescription EnumType(const OLECHAR* name, const char* help, const VARDESC (&members)[N]) {
  return TypeDescription{name, help, TYPEATTR{GUID_NULL, 0, TKIND_ENUM, 0, static_cast<WORD>(N), 0, 0, 0, 0, 0},
                         nullptr, members, nullptr};
}

// The entry order is the type-index order of the enum above. The coclass is creatable and
// implements one type. The interface is a dual dispinterface flagged for OLE automation, so
// registration writes an Interface key for it. Its vtable size is (7 + 19) * sizeof(void*), which
// is 208 bytes on a 64-bit build.
constexpr TypeDescription kTypes[] = {
    {u"KV520", "KV520 Class",
     TYPEATTR{CLSID_KV520, 0, TKIND_COCLASS, 0, 0, 1, 0, 0, 0, TYPEFLAG_FCANCREATE}, nullptr, nullptr,
     kClassImplements},
    {u"IKV520", "IKV520 Interface",
     TYPEATTR{IID_IKV520, 0, TKIND_DISPATCH, kInterfaceFuncCount, 0, 0,
              static_cast<WORD>((7 + kInterfaceFuncCount) * sizeof(void*)), 0, 0,
              TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE},
     kInterfaceFuncs, nullptr, nullptr},
    EnumType(u"KV_CONTROL_TYPE", "KV520\xC9\xE8\xB1\xB8\xBF\xD8\xD6\xC6\xC0\xE0\xD0\xCD", kControlTypes),  // KV520设备控制类型
    EnumType(u"KV_DIR_TYPE", "KV520\xC4\xBF\xC2\xBC\xC0\xE0\xD0\xCD", kDirTypes),  // KV520目录类型
    EnumType(u"KV_PIN_TYPE", "KV520 PIN\xC0\xE0\xD0\xCD", kPinTypes),  // KV520 PIN类型
    EnumType(u"KV_FILE_TYPE", "KV520\xCE\xC4\xBC\xFE\xC0\xE0\xD0\xCD", kFileTypes),  // KV520文件类型
    EnumType(u"KV_ERROR_TYPE", "KV520\xB4\xED\xCE\xF3\xC0\xE0\xD0\xCD", kErrorTypes),  // KV520错误类型
    EnumType(u"KV_TOKEN_TYPE", "KV520\xD3\xB2\xBC\xFE\xC9\xE8\xB1\xB8\xC0\xE0\xD0\xCD", kTokenTypes),  // KV520硬件设备类型
};
// Catches an entry added or removed without updating the index enum, but not two entries that swap
// places.
static_assert(sizeof kTypes / sizeof kTypes[0] == kTypeCount);

// RegisterTypeLibrary builds the TypeLib version key from this attribute's version numbers.
constexpr LibraryDescription kLibrary{u"ComshimLib", "Comshim 1.0 Type Library", TLIBATTR{LIBID_ComshimLib, 0x409, 1, 0},
                                      kTypes, kTypeCount};

}  // namespace

// One counter shared by the class factory, every CKV520 through `moduleLock_`, and the type
// library below. Built on first use.
ModuleLockCount& ComshimModuleLocks() {
  static ModuleLockCount locks;
  return locks;
}

// Built on first use from kLibrary and given the module's lock count.
StaticTypeLibrary& ComshimTypeLibrary() {
  static StaticTypeLibrary library(kLibrary, ComshimModuleLocks());
  return library;
}

// Always 1, the IKV520 entry of kTypes.
UINT Kv520InterfaceTypeIndex() { return kInterfaceIndex; }

}  // namespace kv::com
