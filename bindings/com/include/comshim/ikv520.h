// Comshim's automation interface: the class KV520 with its dual interface IKV520, the
// identifiers of the class, interface, type library and server, and the module's exports.
//
// A client loads libcomshim.so, asks DllGetClassObject for the class object of CLSID_KV520,
// creates objects with IClassFactory::CreateInstance and calls them through the IKV520
// vtable or through IDispatch::Invoke by dispatch identifier (GetIDsOfNames gives them
// from the member names).
//
// Results: every member returns an HRESULT. The device library's codes keep their values
// (KV_S_SUCCESS is S_OK; KV_E_... are failures, their top bit being set). A raw card status
// word SW1 SW2 that the library passes on unnamed comes back as the failure 0x8004xxxx,
// xxxx being the status word, so that a client never reads it as success. Invoke returns
// the member's own result; DISP_E_... results are the dispatcher's (unknown member, wrong
// argument count or type).
//
// Texts: BSTR arguments reach the library in GBK (characters GBK lacks become '?') and
// FormatErrorMessage converts the library's GBK text back to UTF-16.
//
// Byte buffers are VARIANTs holding a SAFEARRAY of one-byte elements (VT_UI1 or VT_I1) of
// any dimensions, or a reference to one; VT_EMPTY (or a null VARIANT*) stands for no
// buffer. A buffer of any other type, a length beyond the array or a length without an
// array is refused with KV_E_INVALID_PARAMETER before the token is asked anything. Output
// bytes land in the caller's array in place.
//
// An object's context names no slot until Open (slot index 0x80), so before Open every
// device member returns KV_E_INVALID_CONTEXT and the properties read zeros.
#pragma once

#include "automation/dispatch.h"
#include "automation/guid.h"
#include "automation/hresult.h"
#include "automation/unknown.h"
#include "automation/variant.h"
#include "kv520_32.h"

namespace kv::com {

inline constexpr CLSID CLSID_KV520{0xDB05EF5D, 0xCDE3, 0x452C, {0xAC, 0x18, 0x9B, 0xFD, 0x1C, 0x76, 0x5E, 0x77}};
inline constexpr IID IID_IKV520{0x9FB84D36, 0x45F5, 0x4FAD, {0x84, 0x70, 0xA4, 0x20, 0x58, 0x20, 0x35, 0x7C}};
inline constexpr GUID LIBID_ComshimLib{0x0ACBCB41, 0x8373, 0x4ABB, {0xBD, 0x3F, 0xBC, 0xBF, 0xEE, 0xF4, 0x78, 0x1F}};
inline constexpr GUID APPID_Comshim{0xE15CDAD6, 0x2EF9, 0x4381, {0xAC, 0xD0, 0x7F, 0xF6, 0xBD, 0x1D, 0x7E, 0x82}};

// Dispatch identifiers of IKV520, in vtable order.
enum KV520DispId : DISPID {
  DISPID_KV520_Enum = 1,
  DISPID_KV520_Open,
  DISPID_KV520_Close,
  DISPID_KV520_Control,
  DISPID_KV520_CreateDir,
  DISPID_KV520_ChangeDir,
  DISPID_KV520_EraseDir,
  DISPID_KV520_VerifyPin,
  DISPID_KV520_ChangePin,
  DISPID_KV520_WriteFile,
  DISPID_KV520_Execute,
  DISPID_KV520_CreateFile,
  DISPID_KV520_GenerateRsaKey,
  DISPID_KV520_FormatErrorMessage,
  DISPID_KV520_Version,
  DISPID_KV520_Customer,
  DISPID_KV520_Atr,
  DISPID_KV520_ID,
  DISPID_KV520_AtrLen,
};

// Enumeration parameters (KV_CONTROL_TYPE, KV_DIR_TYPE, KV_PIN_TYPE, KV_FILE_TYPE) travel
// as LONGs holding the enumeration's values.
class IKV520 : public IDispatch {
 public:
  // Number of tokens present.
  virtual HRESULT Enum(LONG* dwDevCount) = 0;
  virtual HRESULT Open(LONG dwDevIndex) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT Control(LONG dwCtrlCode, VARIANT* InBuffer, LONG dwInBufLen, VARIANT* OutBuffer,
                          LONG* pdwBytesReturn) = 0;
  virtual HRESULT CreateDir(BSTR bstrFileID, LONG dwDirSize, LONG dirCreateType) = 0;
  virtual HRESULT ChangeDir(BSTR bstrDirPath) = 0;
  virtual HRESULT EraseDir(BSTR bstrSubDirID) = 0;
  virtual HRESULT VerifyPin(VARIANT* PinValue, LONG pinType) = 0;
  virtual HRESULT ChangePin(VARIANT* OldPinValue, VARIANT* NewPinValue, LONG pinType, LONG dwNewTryCount) = 0;
  virtual HRESULT WriteFile(BSTR bstrFileID, LONG dwOffset, VARIANT* FileData, LONG dwDataLen) = 0;
  virtual HRESULT Execute(BSTR bstrFileID, VARIANT* InBuffer, LONG dwInBufSize, VARIANT* OutBuffer,
                          LONG* pdwBytesReturn) = 0;
  virtual HRESULT CreateFile(BSTR bstrFileID, LONG dwFileSize, LONG fileType) = 0;
  // The key files go into the first bytes of the two arrays.
  virtual HRESULT GenerateRsaKey(LONG dwBits, LONG dwExp, BSTR bstrPubKeyFileID, BSTR bstrPriKeyFileID,
                                 VARIANT* PubKeyData, VARIANT* PriKeyData) = 0;
  // A new BSTR the caller frees.
  virtual HRESULT FormatErrorMessage(LONG dwErrorCode, BSTR* pErrorMsg) = 0;
  virtual HRESULT get_Version(ULONG* pVal) = 0;
  virtual HRESULT get_Customer(ULONG* pVal) = 0;
  // A new one-dimensional VT_ARRAY|VT_I1 array of AtrLen bytes.
  virtual HRESULT get_Atr(VARIANT* pVal) = 0;
  // A new one-dimensional VT_ARRAY|VT_I1 array of the 8 serial-number bytes.
  virtual HRESULT get_ID(VARIANT* pVal) = 0;
  virtual HRESULT get_AtrLen(ULONG* pVal) = 0;

 protected:
  ~IKV520() = default;
};

// The module's exports, for clients that look them up with dlsym.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace kv::com
