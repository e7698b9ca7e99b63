  DeleteRegKey SHCTX "${DIALDECK_APP_PATH_KEY}"
  ; The install folder out of the PATH again, where the uninstaller holds the PATH whole.
  ClearErrors
  ReadRegStr $0 HKLM "${DIALDECK_ENVIRONMENT_KEY}" "Path"
  IfErrors dialdeck_unpath_done
  StrLen $1 $0
  IntOp $1 $1 + 3
  IntCmp $1 ${NSIS_MAX_STRLEN} dialdeck_unpath_done 0 dialdeck_unpath_done
  ${un.WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $1
  StrCmp $1 ";$0;" dialdeck_unpath_done
  ; without the ';' added at either end
  StrCpy $1 $1 "" 1
  StrCpy $1 $1 -1
  WriteRegExpandStr HKLM "${DIALDECK_ENVIRONMENT_KEY}" "Path" "$1"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  dialdeck_unpath_done:
