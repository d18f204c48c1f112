* SAMPLE.PRG - a small bound program
SET TALK OFF
SET ECHO OFF


************************************************************
*    MAIN.PRG
************************************************************

PROCEDURE MAIN
* the menu loop
DO WHILE .T.
   DO SHOWMENU
   WAIT "Choice: " TO choice
   IF choice = "Q"
      EXIT
   ENDIF
   DO REPORT
ENDDO
RETURN


************************************************************
*    SHOWMENU.PRG
************************************************************

PROCEDURE SHOWMENU
CLEAR
@ 2,10 SAY "R - Report"
@ 3,10 SAY "Q - Quit"
RETURN


************************************************************
*    REPORT.PRG
************************************************************

PROCEDURE REPORT
PRIVATE total
USE customer
LIST name, city
USE
RETURN
