  ; Settings > Apps: the installed folder and its size (KiB).
  WriteRegStr SHCTX "${DIALDECK_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${DIALDECK_UNINSTALL_KEY}" "EstimatedSize" "$0"
  ; Win+R and "start dialdeckctl" find it through App Paths.
  WriteRegStr SHCTX "${DIALDECK_APP_PATH_KEY}" "" "$INSTDIR\dialdeckctl.exe"
  WriteRegStr SHCTX "${DIALDECK_APP_PATH_KEY}" "Path" "$INSTDIR"
  ; A command window finds it on the PATH of every user. A PATH that the installer cannot hold
  ; whole with the folder added (its strings end at NSIS_MAX_STRLEN) is left as it is, never
  ; cut; one that holds the folder already too.
  ClearErrors
  ReadRegStr $0 HKLM "${DIALDECK_ENVIRONMENT_KEY}" "Path"
  IfErrors dialdeck_path_done
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  IntOp $1 $1 + 3
  IntCmp $1 ${NSIS_MAX_STRLEN} dialdeck_path_done 0 dialdeck_path_done
  ClearErrors
  ${WordFind} ";$0;" ";$INSTDIR;" "E+1{" $1
  IfErrors 0 dialdeck_path_done
  StrCmp $0 "" 0 +3
    WriteRegExpandStr HKLM "${DIALDECK_ENVIRONMENT_KEY}" "Path" "$INSTDIR"
    Goto +2
    WriteRegExpandStr HKLM "${DIALDECK_ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  dialdeck_path_done:
