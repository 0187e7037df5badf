; The Windows installer of Tolvaren: the window, tolvaren-cli, Qt's DLLs and the manuals into
; Program Files, a Start menu entry, an optional desktop shortcut and an optional PATH entry for
; tolvaren-cli, and the entry in the installed programs. Installing over an installed version
; replaces it in place; /S installs silently with the default choices, /DESKTOP and /PATH adding
; the desktop shortcut and the PATH entry. The uninstaller removes
; what the installer put there and leaves the user's settings (%APPDATA%\tolvaren) and documents.
; scripts/windows builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.3 -DSTAGE=<folder> -DFILES=<files.nsh>
;            -DUNFILES=<unfiles.nsh> -DOUTFILE=<setup.exe> tolvaren.nsi
; STAGE holds the files to install; FILES and UNFILES list them as File and Delete commands.
Unicode true
; Debian's Wine runs 64-bit programs only; so does a 64-bit Windows, the only one supported.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "Tolvaren"
!define PUBLISHER "The Tolvaren developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvaren"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An installed version is replaced where it is.
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tolvaren.exe"
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "Software\${PRODUCT}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/tolvaren.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Chinese first: the language of a system that is neither is Chinese.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString SectionProgram ${LANG_SIMPCHINESE} "Tolvaren（窗口程序和命令行）"
LangString SectionProgram ${LANG_ENGLISH} "Tolvaren (window and command line)"
LangString SectionDesktop ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionPath ${LANG_SIMPCHINESE} "把 tolvaren-cli 加入 PATH（在命令提示符中直接运行）"
LangString SectionPath ${LANG_ENGLISH} "Add tolvaren-cli to the PATH (run it from any command prompt)"
LangString PathTooLong ${LANG_SIMPCHINESE} "系统 PATH 太长，未加入 tolvaren-cli 的文件夹。"
LangString PathTooLong ${LANG_ENGLISH} "The system PATH is too long; tolvaren-cli's folder was not added to it."

Section "!$(SectionProgram)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; An older version's files go first, so that nothing of it stays beside the new one.
  !include "${UNFILES}"
  SetOverwrite on
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tolvaren.exe"
  WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvaren.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(SectionDesktop)" SecDesktop
  SetShellVarContext all
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\tolvaren.exe"
SectionEnd

Section /o "$(SectionPath)" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ; A PATH as long as NSIS's strings may have been cut when read: writing it back would lose
  ; its end, so it is left alone.
  StrLen $1 "$0$INSTDIR"
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    DetailPrint "$(PathTooLong)"
    Return
  ${EndIf}
  ClearErrors
  ${WordFind} "$0" "$INSTDIR" "E*" $2
  ${IfNot} ${Errors}
    Return  ; already there
  ${EndIf}
  ${If} $0 == ""
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$INSTDIR"
  ${Else}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR"
  ${EndIf}
  WriteRegDWORD HKLM "Software\${PRODUCT}" "OnPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

Section "-EstimatedSize"
  ; The size of what was installed, in KiB, for the list of installed programs.
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

LangString DescProgram ${LANG_SIMPCHINESE} "tolvaren.exe、tolvaren-cli.exe、Qt 库和使用说明。"
LangString DescProgram ${LANG_ENGLISH} "tolvaren.exe, tolvaren-cli.exe, the Qt libraries and the manuals."
LangString DescDesktop ${LANG_SIMPCHINESE} "在桌面上放一个 Tolvaren 的快捷方式。"
LangString DescDesktop ${LANG_ENGLISH} "A Tolvaren shortcut on the desktop."
LangString DescPath ${LANG_SIMPCHINESE} "之后打开的命令提示符可以直接运行 tolvaren-cli。"
LangString DescPath ${LANG_ENGLISH} "Command prompts opened afterwards run tolvaren-cli by its name."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DescProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DescDesktop)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DescPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  ; /DESKTOP and /PATH choose the optional parts, for a silent installation as well.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PATH" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Exactly the files the installer put there: whatever else the folder holds stays.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  ReadRegDWORD $0 HKLM "Software\${PRODUCT}" "OnPath"
  ${If} $0 == 1
    ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $2 $1
    ${If} $2 < ${NSIS_MAX_STRLEN}
      ${un.WordReplace} "$1" ";$INSTDIR" "" "+" $1
      ${un.WordReplace} "$1" "$INSTDIR" "" "+" $1
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
SectionEnd
