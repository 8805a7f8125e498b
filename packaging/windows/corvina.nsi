; The Windows installer: makensis -DVERSION=<v> -DSTAGE=<folder> -DFILES=<install list>
;   -DUNFILES=<uninstall list> -DOUTFILE=<setup.exe> corvina.nsi
; (scripts/windows/package.sh writes both lists from the staged folder, so
; the uninstaller removes exactly what was installed and nothing else; it
; asks whether the person's settings and ledger in %APPDATA%\Corvina stay,
; and keeps them when run silently. The pictures always stay.)
Unicode true
; A 64-bit installer: the 32-bit one does not start where only 64-bit
; programs run, and the program itself is 64-bit.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APPNAME "Corvina"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvina"

; Per user (no administrator needed) or for all users, chosen on a page or
; with /AllUsers or /CurrentUser on the command line.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${APPNAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTKEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTKEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ShowInstDetails show

!define MUI_ICON "${STAGE}\corvina.ico"
!define MUI_UNICON "${STAGE}\corvina.ico"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvina.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Corvina"
  !include "${FILES}"
  ; The marker that makes the program keep its files in the user's
  ; %APPDATA%\Corvina, whatever its rights (src/core/startup/programfolder.h).
  FileOpen $0 "$INSTDIR\installed.txt" w
  FileWrite $0 "Installed by the Corvina installer: settings, cookies and the ledger are kept in %APPDATA%\Corvina.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\corvina.exe" "" "$INSTDIR\corvina.ico"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTKEY}" "Publisher" "Corvina maintainers"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\corvina.ico"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  ; The scheduled watch would start a program that is no longer there: the
  ; task goes with it (only the task the program made; none is no error).
  nsExec::Exec '"$INSTDIR\corvina-cli.exe" watch schedule --off'
  Pop $0
  !include "${UNFILES}"
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: files an earlier version wrote beside itself
  ; stay.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTKEY}"

  ; The person's own files are in their %APPDATA%, also after an install
  ; for all users: asked, and kept when silent. Only the files the program
  ; writes there go; the folder goes when that leaves it empty.
  SetShellVarContext current
  StrCpy $1 "$APPDATA\${APPNAME}"
  IfFileExists "$1\*.*" 0 user_files_done
  MessageBox MB_YESNO|MB_ICONQUESTION "是否保留设置、登录信息和下载账本？$\r$\n它们在 $1$\r$\n$\r$\n选“否”将删除它们（已下载的图片不受影响）。" /SD IDYES IDYES keep_user_files
  Delete "$1\soft.dat"
  Delete "$1\corvina.ini"
  Delete "$1\cookies.txt"
  Delete "$1\ledger.sqlite"
  Delete "$1\ledger.sqlite-wal"
  Delete "$1\ledger.sqlite-shm"
  Delete "$1\ledger.sqlite-journal"
  Delete "$1\watch-run.log"
  RMDir "$1\tmp"
  RMDir "$1"
  DetailPrint "已删除设置和下载账本：$1"
  Goto user_files_done
  keep_user_files:
  DetailPrint "设置和下载账本保留在 $1"
  user_files_done:
SectionEnd
