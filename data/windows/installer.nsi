; The Windows installer of Mirelight (scripts/build-windows-release.sh makes it).
;
; By default it installs for the current user, without administrator rights,
; into the user's programs folder (%LOCALAPPDATA%\Programs\Mirelight). Chosen
; on its users page or given /ALLUSERS, it installs for every user of the
; computer into $PROGRAMFILES64\Mirelight, which needs administrator rights:
; an installer started without them starts itself again elevated with
; /ALLUSERS (a silent one fails with ERROR_ELEVATION_REQUIRED instead), and
; that one opens on the folder page. An earlier installation is upgraded in
; its place; when there is one for all users and none for the current user,
; it is the default. /S installs silently; the uninstaller takes /S too.
;
; It writes the portable folder's files (the program, README.txt, LICENSE.txt
; and the libraries' notices) and an uninstaller into the installation
; folder, a Start-menu shortcut, and the program's entry in the list of
; installed programs (HKCU, or HKLM for every user). The uninstaller removes
; the installation it lies in: the one whose entry names its folder.
; Neither changes anything while that folder's mirelight.exe runs.
;
;   makensis -DRELEASE_DIR=DIR -DRELEASE_DEFINES=NSH -DRELEASE_LICENCES=NSH
;            -DFINISH_BITMAP=BMP -DOUTFILE=FILE installer.nsi
;
; RELEASE_DIR is the portable folder, holding the files named in
; RELEASE_FILES; RELEASE_DEFINES the release.nsh CMake made next to the
; program in the Windows build (version, publisher, copyright, icon);
; RELEASE_LICENCES the licence texts of data/licences.txt, as
; scripts/build-windows-release.sh lists them: MIRELIGHT_LICENCE, the
; program's own, and LICENCE_FILES, a macro like RELEASE_FILES naming them all;
; FINISH_BITMAP the finish page's picture (data/windows/make_finish_bitmap.py).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "${RELEASE_DEFINES}"
!include "${RELEASE_LICENCES}"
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

; Applies the macro OP to the name of every file of the portable folder,
; each relative to RELEASE_DIR and to the installation folder.
!macro RELEASE_FILES OP
  !insertmacro ${OP} mirelight.exe
  !insertmacro ${OP} README.txt
  !insertmacro LICENCE_FILES ${OP}
!macroend
!macro INSTALL_FILE NAME
  File "/oname=${NAME}" "${RELEASE_DIR}/${NAME}"
!macroend
!macro REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend
; Sets $0 to 1 when the file is still there.
!macro FIND_FILE NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    StrCpy $0 1
  ${EndIf}
!macroend

Name "Mirelight"
OutFile "${OUTFILE}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_4}"
VIAddVersionKey ProductName "Mirelight"
BrandingText "Mirelight ${VERSION}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "${COPYRIGHT}"
VIAddVersionKey FileDescription "Mirelight installer"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${FINISH_BITMAP}"

; The stock pages' captions are a space, which the window's title would end
; with: each of them gives the window its title again when shown, and the
; pages after the files have been installed or removed have no caption.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenRestarted
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!insertmacro MUI_PAGE_LICENSE "${RELEASE_DIR}/${MIRELIGHT_LICENCE}"
Page custom ModePageShow ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FolderPageShow
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Run Mirelight"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTitle
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTitle
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English
SubCaption 4 "$NoCaption"
UninstallSubCaption 2 "$NoCaption"

; The caption of the pages that have none: empty, as .onInit and un.onInit
; set it.
Var NoCaption
; 1 when installing for every user, else 0.
Var AllUsers
; 1 while the pages before the folder page are passed over: in an installer
; given /ALLUSERS (as the users page restarts it elevated), until the folder
; page has been shown once. Back from there shows them.
Var Restarted
; The installation folder given with /D, which every default gives way to.
Var GivenFolder
Var ForMeButton
Var ForAllButton
; 1 when the uninstaller's folder is the one an entry names, which is then
; its own, else 0: it removes its files, and no entry or shortcut.
Var Registered

; Sets $AllUsers from the command line: 1 when it holds /ALLUSERS.
!macro READ_MODE
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "${ALL_USERS_OPTION}" $1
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

; Waits until the program in $INSTDIR no longer runs, asking the user to
; close it; ends the section with an error, before it has changed anything,
; when the user cancels (a silent process cancels at once). A running
; program cannot be opened for writing.
!macro WAIT_FOR_PROGRAM
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\mirelight.exe"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\mirelight.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Mirelight is running from $INSTDIR.$\r$\n$\r$\nClose it, then choose Retry." /SD IDCANCEL IDRETRY +2
    ; The page shows this on one line as wide as the page: the folder is in
    ; the box above.
    Abort "Mirelight is running: nothing was changed."
  ${Loop}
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
  StrCpy $NoCaption ""
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Mirelight needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  StrCpy $GivenFolder $INSTDIR
  !insertmacro READ_MODE
  StrCpy $Restarted $AllUsers
  ; An installation for all users and none for this user: that one is
  ; upgraded, unless the users page says otherwise.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $1 == ""
    StrCpy $AllUsers 1
  ${EndIf}
  ; Without the users page (given /ALLUSERS, or silent) the rights are
  ; needed now.
  ${If} $AllUsers == 1
    ${If} $Restarted == 1
    ${OrIf} ${Silent}
      !insertmacro HAS_ADMIN_RIGHTS
      ${If} $0 == 0
        ${GetParameters} $1
        !insertmacro RESTART_ELEVATED "$EXEPATH" "${ALL_USERS_OPTION} $1"
        !insertmacro QUIT_WITHOUT_RIGHTS
      ${EndIf}
    ${EndIf}
  ${EndIf}
  !insertmacro APPLY_MODE
  Call ChooseFolder
FunctionEnd

Function ShowTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^SetupCaption)"
FunctionEnd

Function un.ShowTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^UninstallCaption)"
FunctionEnd

Function SkipWhenRestarted
  ${If} $Restarted == 1
    Abort
  ${EndIf}
FunctionEnd

Function FolderPageShow
  Call ShowTitle
  StrCpy $Restarted 0
FunctionEnd

; Asks for whom to install, naming the installations there are.
Function ModePageShow
  ${If} $Restarted == 1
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
  StrCpy $1 ""
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $1 "Mirelight is installed for you in $0.$\r$\n"
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $1 "$1Mirelight is installed for all users in $0.$\r$\n"
  ${EndIf}
  ${If} $1 != ""
    ${NSD_CreateLabel} 0 55u 100% 36u "$1Installing it the same way again upgrades that installation."
    Pop $0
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

; Starts the installed program with the rights of the user's desktop, which
; Explorer has, rather than an elevated installer's.
Function RunProgram
  !insertmacro HAS_ADMIN_RIGHTS
  ${If} $0 == 1
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\mirelight.exe"'
  ${Else}
    Exec '"$INSTDIR\mirelight.exe"'
  ${EndIf}
FunctionEnd

Section
  !insertmacro WAIT_FOR_PROGRAM
  CreateDirectory "$INSTDIR\licences"
  SetOutPath "$INSTDIR"
  !insertmacro RELEASE_FILES INSTALL_FILE
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\mirelight.exe" "" "$INSTDIR\mirelight.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Mirelight"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mirelight.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller belongs to the installation whose entry names the folder
; it lies in ($INSTDIR), whatever its command line says. The folders are
; compared in their short forms, the same however the uninstaller was
; started (C:\PROGRA~1\... or C:\Program Files\...).
Function un.onInit
  StrCpy $NoCaption ""
  StrCpy $Registered 1
  GetFullPathName /SHORT $2 $INSTDIR
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  GetFullPathName /SHORT $0 $0
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  GetFullPathName /SHORT $1 $1
  ${If} $0 == $2
    StrCpy $AllUsers 1
  ${ElseIf} $1 == $2
    StrCpy $AllUsers 0
  ${Else}
    StrCpy $AllUsers 0
    StrCpy $Registered 0
  ${EndIf}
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

; The program goes first: while it cannot be removed, nothing is. The
; uninstaller and the entry go last, and only when every other file has.
Section "Uninstall"
  !insertmacro WAIT_FOR_PROGRAM
  Delete "$INSTDIR\mirelight.exe"
  ${If} ${FileExists} "$INSTDIR\mirelight.exe"
    Abort "$INSTDIR\mirelight.exe could not be removed: nothing was changed."
  ${EndIf}
  !insertmacro RELEASE_FILES REMOVE_FILE
  StrCpy $0 0
  !insertmacro RELEASE_FILES FIND_FILE
  ${If} $0 == 1
    Abort "Some files in $INSTDIR could not be removed: close what uses them and uninstall again."
  ${EndIf}
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  ${If} $Registered == 1
    Delete "${SHORTCUT}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
