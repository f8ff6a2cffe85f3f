; The Windows installer, for players who never unzip: installs the release's Windows programs
; and files for the current user alone, without administrator rights (no UAC prompt), into
; %LOCALAPPDATA%\Programs\Velloquin; adds a Start menu entry, offers Velloquin in "Open with"
; for .pkm files and an entry in "Apps & features" whose uninstaller removes all it wrote. /S
; installs and uninstalls silently. An install over an earlier one, in the folder that one
; chose, first runs that one's uninstaller, so nothing of an older version stays behind.
;
; scripts/make-windows-installer builds it with Debian's makensis, handing over:
;   VERSION   the project's version, 1.2.3
;   TARGET    NSIS's stub for the programs' processor: amd64-unicode or x86-unicode
;   FILES     an include file that defines InstallFiles and UninstallFiles, one line for each
;             file installed (the zip's: the programs, the example match, the texts), so that
;             the uninstaller removes exactly what was installed
;   ICON      the program's icon
;   SIZE_KB   their size, for "Apps & features"
;   OUTFILE   the installer to write
; The files keep their dates, which make-release sets to SOURCE_DATE_EPOCH.

Target ${TARGET}
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
RequestExecutionLevel user

!define PRODUCT Velloquin
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velloquin"
!define PROGID Velloquin.Match
!define CLASSES "Software\Classes"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" InstallLocation
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 FileDescription "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 CompanyName "Haldrune"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright (c) 2026 The Velloquin developers"

!include MUI2.nsh
!include LogicLib.nsh
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\velloquin.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; Tells Explorer that file types changed, so that "Open with" shows the new entry at once.
!macro NotifyAssociationsChanged
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; An earlier install: its uninstaller, run silently where it is (_?=) and waited for, removes
; its files, shortcut and registry entries before this version writes its own.
Function RemoveEarlierInstall
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" InstallLocation
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}
FunctionEnd

Section
    SetShellVarContext current
    Call RemoveEarlierInstall
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velloquin.exe" "" \
        "$INSTDIR\velloquin.exe" 0 SW_SHOWNORMAL "" "Tactics from FM'05 match files"

    ; "Open with" for .pkm: a type of the program's own with its icon and description, named
    ; among the types the extension may open as, and the program itself, which says it opens
    ; .pkm files. The extension's default stays the program the player chose; only a .pkm no
    ; program has claimed opens in Velloquin on a double-click.
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "FM'05 match"
    WriteRegStr HKCU "${CLASSES}\${PROGID}" FriendlyTypeName "FM'05 match"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\velloquin.exe,0"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\velloquin.exe" "%1"'
    WriteRegNone HKCU "${CLASSES}\.pkm\OpenWithProgids" "${PROGID}"
    ReadRegStr $0 HKCR ".pkm" ""
    ${If} $0 == ""
        WriteRegStr HKCU "${CLASSES}\.pkm" "" "${PROGID}"
    ${EndIf}
    WriteRegStr HKCU "${CLASSES}\Applications\velloquin.exe" FriendlyAppName "${PRODUCT}"
    WriteRegStr HKCU "${CLASSES}\Applications\velloquin.exe\DefaultIcon" "" "$INSTDIR\velloquin.exe,0"
    WriteRegStr HKCU "${CLASSES}\Applications\velloquin.exe\SupportedTypes" ".pkm" ""
    WriteRegStr HKCU "${CLASSES}\Applications\velloquin.exe\shell\open\command" "" \
        '"$INSTDIR\velloquin.exe" "%1"'

    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\velloquin.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" Publisher "The Velloquin developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoRepair 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" EstimatedSize ${SIZE_KB}
    !insertmacro NotifyAssociationsChanged
SectionEnd

Section Uninstall
    SetShellVarContext current
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Each only if empty: the player's own files (tactics saved here) stay, and so does the
    ; folder of per-user programs while another program is in it.
    RMDir "$INSTDIR"
    RMDir "$LOCALAPPDATA\Programs"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ReadRegStr $0 HKCU "${CLASSES}\.pkm" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue HKCU "${CLASSES}\.pkm" ""
    ${EndIf}
    DeleteRegValue HKCU "${CLASSES}\.pkm\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.pkm\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.pkm"
    DeleteRegKey HKCU "${CLASSES}\${PROGID}"
    DeleteRegKey HKCU "${CLASSES}\Applications\velloquin.exe"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Where the install was the first to make these keys, they go too.
    DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
    !insertmacro NotifyAssociationsChanged
SectionEnd
