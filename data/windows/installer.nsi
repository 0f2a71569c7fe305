; The Windows installer of Mirelight (scripts/package-windows.sh makes it).
;
; By default it installs for the current user, without administrator rights,
; into the user's programs folder (%LOCALAPPDATA%\Programs\Mirelight). Chosen
; on its first page or given /ALLUSERS, it installs for every user of the
; computer into $PROGRAMFILES64\Mirelight, which needs administrator rights:
; an installer started without them starts itself again elevated (a silent
; one fails with ERROR_ELEVATION_REQUIRED instead). /S installs silently; the
; uninstaller takes /S too.
;
; It writes the program, its uninstaller and the licence texts of the
; libraries in the program into the installation folder, a Start-menu
; shortcut, and the program's entry in the list of installed programs
; (HKCU, or HKLM for every user); the uninstaller removes all of them.
;
;   makensis -DPROGRAM=EXE -DRELEASE_DEFINES=NSH -DLICENCE_DIR=DIR -DOUTFILE=FILE installer.nsi
;
; PROGRAM is mirelight.exe, RELEASE_DEFINES the release.nsh CMake made next
; to it in the Windows build (version, publisher, icon); LICENCE_DIR holds
; the files named in LICENCE_FILES.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "${RELEASE_DEFINES}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelight"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Mirelight.lnk"
!define ALL_USERS_OPTION "/ALLUSERS"
!define ERROR_ELEVATION_REQUIRED 740

; Applies the macro OP to the name of every licence text, in LICENCE_DIR and
; in the installation's licences folder.
!macro LICENCE_FILES OP
  !insertmacro ${OP} libjpeg-turbo.txt
  !insertmacro ${OP} libpng.txt
  !insertmacro ${OP} zlib.txt
  !insertmacro ${OP} libtiff.txt
  !insertmacro ${OP} openjpeg.txt
  !insertmacro ${OP} mingw-w64-runtime.txt
!macroend
!macro INSTALL_LICENCE NAME
  File "${LICENCE_DIR}/${NAME}"
!macroend
!macro REMOVE_LICENCE NAME
  Delete "$INSTDIR\licences\${NAME}"
!macroend

Name "Mirelight"
OutFile "${OUTFILE}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_4}"
VIAddVersionKey ProductName "Mirelight"
BrandingText "Mirelight ${VERSION}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "Copyright ${PUBLISHER}"
VIAddVersionKey FileDescription "Mirelight installer"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Page custom ModePageShow ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; 1 when installing for every user, else 0.
Var AllUsers
; 1 when the command line chose the mode (/ALLUSERS), which the first page
; then does not ask for.
Var ModeGiven
; The installation folder given with /D, which every default gives way to.
Var GivenFolder
Var ForMeButton
Var ForAllButton

; Sets $AllUsers from the command line: 1 when it holds /ALLUSERS.
!macro READ_MODE PREFIX
  ${${PREFIX}GetParameters} $0
  ClearErrors
  ${${PREFIX}GetOptions} $0 "${ALL_USERS_OPTION}" $1
  ${If} ${Errors}
    StrCpy $AllUsers 0
  ${Else}
    StrCpy $AllUsers 1
  ${EndIf}
!macroend

; Makes $SMPROGRAMS and SHCTX (HKCU or HKLM) those of the mode in $AllUsers.
!macro APPLY_MODE
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; Sets $0 to 1 when this process has administrator rights (an elevated one
; under UAC), else 0.
!macro HAS_ADMIN_RIGHTS
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
!macroend

; Starts PROGRAM again with administrator rights and the given arguments
; and ends this process. Comes back when that was refused (a silent process
; cannot ask for them: it fails at once).
!macro RESTART_ELEVATED PROGRAM ARGUMENTS
  ${If} ${Silent}
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
  ClearErrors
  ExecShell "runas" "${PROGRAM}" "${ARGUMENTS}"
  ${IfNot} ${Errors}
    Quit
  ${EndIf}
!macroend
!define NO_RIGHTS_TEXT "Mirelight for all users needs administrator rights."

; Ends this process with ERROR_ELEVATION_REQUIRED after saying why.
!macro QUIT_WITHOUT_RIGHTS
  MessageBox MB_OK|MB_ICONSTOP "${NO_RIGHTS_TEXT}" /SD IDOK
  SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
  Quit
!macroend

; The default installation folder of the mode in $AllUsers, or the one given
; with /D; an earlier installation of the same mode keeps its folder.
Function ChooseFolder
  ${If} $GivenFolder != ""
    StrCpy $INSTDIR $GivenFolder
    Return
  ${EndIf}
  ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $INSTDIR != ""
    Return
  ${EndIf}
  ${If} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\Mirelight"
  ${Else}
    GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
    ${If} $0 == ""
      StrCpy $0 "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $INSTDIR "$0\Mirelight"
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Mirelight needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  StrCpy $GivenFolder $INSTDIR
  !insertmacro READ_MODE ""
  StrCpy $ModeGiven $AllUsers
  ${If} $AllUsers == 1
    !insertmacro HAS_ADMIN_RIGHTS
    ${If} $0 == 0
      ${GetParameters} $1
      !insertmacro RESTART_ELEVATED "$EXEPATH" "$1"
      !insertmacro QUIT_WITHOUT_RIGHTS
    ${EndIf}
  ${EndIf}
  !insertmacro APPLY_MODE
  Call ChooseFolder
FunctionEnd

; The first page asks for whom to install, unless /ALLUSERS said it.
Function ModePageShow
  ${If} $ModeGiven == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install Mirelight."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Only for &me (no administrator rights needed)"
  Pop $ForMeButton
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For &all users of this computer (needs administrator rights)"
  Pop $ForAllButton
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAllButton
  ${Else}
    ${NSD_Check} $ForMeButton
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ForAllButton $0
  ${If} $0 == ${BST_CHECKED}
    !insertmacro HAS_ADMIN_RIGHTS
    ${If} $0 == 0
      ${GetParameters} $1
      !insertmacro RESTART_ELEVATED "$EXEPATH" "${ALL_USERS_OPTION} $1"
      ; Back to the page, where "only for me" still works.
      MessageBox MB_OK|MB_ICONSTOP "${NO_RIGHTS_TEXT}"
      Abort
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  !insertmacro APPLY_MODE
  Call ChooseFolder
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  SetOutPath "$INSTDIR\licences"
  !insertmacro LICENCE_FILES INSTALL_LICENCE
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\mirelight.exe" "" "$INSTDIR\mirelight.exe" 0

  ${If} $AllUsers == 1
    StrCpy $1 " ${ALL_USERS_OPTION}"
  ${Else}
    StrCpy $1 ""
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Mirelight"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mirelight.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"$1'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S$1'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro READ_MODE "un."
  ${If} $AllUsers == 1
    !insertmacro HAS_ADMIN_RIGHTS
    ${If} $0 == 0
      ${un.GetParameters} $1
      !insertmacro RESTART_ELEVATED "$INSTDIR\${UNINSTALLER}" "$1"
      !insertmacro QUIT_WITHOUT_RIGHTS
    ${EndIf}
  ${EndIf}
  !insertmacro APPLY_MODE
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\mirelight.exe"
  !insertmacro LICENCE_FILES REMOVE_LICENCE
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
