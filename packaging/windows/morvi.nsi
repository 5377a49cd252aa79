; The Windows installer, made by scripts/package-windows.sh with Debian's makensis:
;   makensis -INPUTCHARSET UTF8 -DMORVI_FILES=<files.nsh> -DMORVI_OUT=<setup.exe> morvi.nsi
; files.nsh defines MORVI_VERSION, MORVI_VERSION4, MORVI_LICENSE, MORVI_ICON and, for each
; program in the package, MORVI_HAS_GUI or MORVI_HAS_CLI, and the macros MorviInstallFiles and
; MorviRemoveFiles, which install and remove exactly the packaged files.
;
; Morvi keeps Morvi.ini and its other state beside the program, as it always has, so it goes
; into the user's own programs folder (%LOCALAPPDATA%\Programs\Morvi), which the user can
; write, without asking for an administrator: in Program Files its settings could not be
; saved. The uninstaller removes what was installed and leaves what the program or the user
; made there (Morvi.ini, styles of their own, wallpaper copies) and the pictures in Documents.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all

!include "${MORVI_FILES}"
!include MUI2.nsh

!define MORVI_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvi"

Name "Morvi"
OutFile "${MORVI_OUT}"
InstallDir "$LOCALAPPDATA\Programs\Morvi"
; An update goes where the last installation went.
InstallDirRegKey HKCU "${MORVI_UNINSTALL_KEY}" "InstallLocation"
BrandingText "Morvi ${MORVI_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${MORVI_VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Morvi"
VIAddVersionKey /LANG=0 "ProductVersion" "${MORVI_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${MORVI_VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Morvi ${MORVI_VERSION} installer"
VIAddVersionKey /LANG=0 "CompanyName" "Morvi developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 Morvi developers (MIT License)"

!define MUI_ICON "${MORVI_ICON}"
!define MUI_UNICON "${MORVI_ICON}"
!insertmacro MUI_PAGE_LICENSE "${MORVI_LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef MORVI_HAS_GUI
  !define MUI_FINISHPAGE_RUN "$INSTDIR\morvi.exe"
!endif
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Morvi"
  SetOutPath "$INSTDIR"
  !insertmacro MorviInstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !ifdef MORVI_HAS_GUI
    CreateShortcut "$SMPROGRAMS\Morvi.lnk" "$INSTDIR\morvi.exe"
  !endif
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "DisplayName" "Morvi"
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "DisplayVersion" "${MORVI_VERSION}"
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "Publisher" "Morvi developers"
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  !ifdef MORVI_HAS_GUI
    WriteRegStr HKCU "${MORVI_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morvi.exe"
  !endif
  WriteRegDWORD HKCU "${MORVI_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${MORVI_UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !ifdef MORVI_HAS_CLI
    ; A daily refresh left registered would run a program that is gone.
    nsExec::Exec '"$INSTDIR\morvi-cli.exe" uninstall-timer'
    Pop $0
  !endif
  DeleteRegKey HKCU "${MORVI_UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\Morvi.lnk"
  !insertmacro MorviRemoveFiles
  ; The state lock's file holds nothing; one still held stays.
  Delete "$INSTDIR\.morvi-lock"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
SectionEnd
