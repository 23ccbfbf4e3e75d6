; Quillmark-Setup.exe: installs the saver (quillmark.scr), its audio module (bass.dll) and the
; artwork (data.rar) into Program Files\Quillmark, writes "Path" for the saver, offers to make it
; the current screen saver, and registers an uninstaller in Add/Remove Programs.
;
; makensis -DQM_SCR=... -DQM_DLL=... -DQM_DATA=... -DQM_OUT=... -DQM_VERSION=x.y [-DQM_ICON=...]
;
; Silent mode: Quillmark-Setup.exe /S installs without asking anything and leaves the current
; screen saver alone; add /SCREENSAVER to make Quillmark the screen saver as well.
; /D=C:\Folder (last on the command line) installs elsewhere. Uninstall.exe /S removes it all.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef QM_VERSION
  !define QM_VERSION "0.1"
!endif
!define PRODUCT "Quillmark"
!define PUBLISHER "Brimholt"
!define SETTINGS_KEY "Software\Brimholt\Quillmark"
!define VENDOR_KEY "Software\Brimholt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${PRODUCT}"
OutFile "${QM_OUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${QM_VERSION}"
VIProductVersion "${QM_VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${QM_VERSION}"
VIAddVersionKey "ProductVersion" "${QM_VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!ifdef QM_ICON
  !define MUI_ICON "${QM_ICON}"
  !define MUI_UNICON "${QM_ICON}"
!endif
!define MUI_ABORTWARNING
; The finish page's check box is the offer to make Quillmark the screen saver.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Make Quillmark my screen saver"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeScreenSaver
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The saver reads its settings from the 64-bit view of the registry, as a 64-bit program.
Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The convention of a screen saver's "Install" verb: the current user's SCRNSAVE.EXE names the
; short path of the .scr.
Function MakeScreenSaver
  GetFullPathName /SHORT $0 "$INSTDIR\quillmark.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
FunctionEnd

Section "Quillmark" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=quillmark.scr" "${QM_SCR}"
  File "/oname=bass.dll" "${QM_DLL}"
  File "/oname=data.rar" "${QM_DATA}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The saver's program folder: where it finds data.rar and bass.dll (no trailing backslash).
  WriteRegStr HKCU "${SETTINGS_KEY}" "Path" "$INSTDIR"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${QM_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmark.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Silent installs change the screen saver only when asked to.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SCREENSAVER" $1
  ${IfNot} ${Errors}
    Call MakeScreenSaver
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; Quillmark stops being the screen saver when it was the one.
  GetFullPathName /SHORT $0 "$INSTDIR\quillmark.scr"
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $1 != ""
    GetFullPathName /SHORT $2 "$1"
    ${If} $1 == $0
    ${OrIf} $2 == $0
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\quillmark.scr"
  Delete "$INSTDIR\bass.dll"
  Delete "$INSTDIR\data.rar"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${VENDOR_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
