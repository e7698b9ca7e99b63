  ; Dialdeck's own lines of the installer (packaging/Windows.cmake): the finish page's text,
  ; and what the install and uninstall commands use. (The finish page is an INI field of
  ; CPack's MUI 1 pages: its line breaks are written \r\n.)
  !include FileFunc.nsh
  !include WordFunc.nsh
  !define MUI_FINISHPAGE_TEXT "Dialdeck is installed.\r\n\r\nStart it from the Start menu: Dialdeck. It works in a folder of your own, %APPDATA%\Dialdeck.\r\n\r\nIn a command window, dialdeckctl works the phone from the command line."
  !define DIALDECK_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dialdeck"
  !define DIALDECK_APP_PATH_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\dialdeckctl.exe"
  !define DIALDECK_ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
