<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ZEL::VeskInstallApplication</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK Installationsprogramm</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>VESK</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the Live version of the game.</extracomment>
        <translation>VESK</translation>
    </message>
    <message>
        <source>VESK (PTS)</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the PTS version of the game.</extracomment>
        <translation>VESK (PTS)</translation>
    </message>
    <message>
        <source>VESK (Beta)</source>
        <extracomment>Name of the Start Menu and Desktop shortcuts used to launch the Beta version of the game.</extracomment>
        <translation>VESK (Beta)</translation>
    </message>
</context>
<context>
    <name>AddRemovePrograms</name>
    <message>
        <source>VESK</source>
        <extracomment>Name of the Add/Remove Programs entry for the Live version of the game.</extracomment>
        <translation>VESK</translation>
    </message>
    <message>
        <source>VESK (PTS)</source>
        <extracomment>Name of the Add/Remove Programs entry for the PTS version of the game.</extracomment>
        <translation>VESK (PTS)</translation>
    </message>
    <message>
        <source>VESK (Beta)</source>
        <extracomment>Name of the Add/Remove Programs entry for the Beta version of the game</extracomment>
        <translation>VESK Beta</translation>
    </message>
</context>
<context>
    <name>VeskInstallWidget</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK Installationsprogramm</translation>
    </message>
    <message>
        <source>ACCEPT</source>
        <translation>ANNEHMEN</translation>
    </message>
    <message>
        <source>CHANGE</source>
        <translation>ÄNDERN</translation>
    </message>
    <message>
        <source>DECLINE</source>
        <translation>ABLEHNEN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>Installer</source>
        <translation>INSTALLATIONSPROGRAMM</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallMessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallProgressScreen</name>
    <message>
        <source>Starting...</source>
        <translation>Wird gestartet ...</translation>
    </message>
    <message>
        <source>Please insert disc %1.</source>
        <translation>Bitte DVD %1 einlegen.</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>The installation has been cancelled.</source>
        <translation>Das Installationsprogramm wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The installer has encountered an error and cannot continue
(error #{0})</source>
        <translation>Im Installationsprogramm ist ein Fehler aufgetreten und wird daher abgebrochen
(Fehler #{0})</translation>
    </message>
    <message>
        <source>The installer is unable to copy VESK to the specified directory. Please choose a different install location or run the installer with administrator privileges.</source>
        <translation>Das Installationsprogramm kann VESK nicht in das angegebene Verzeichnis kopieren. Bitte neues Verzeichnis auswählen oder das Installationsprogramm mit Administratorberechtigung ausführen.</translation>
    </message>
    <message>
        <source>The installer requires %1GB of free disk space but only %2GB are available.
Please select a different install location.</source>
        <translation>Das Installationsprogramm erfordert %1GB freien Speicherplatz, aber es stehen nur %2GB zur Verfügung. 
Bitte einen anderen Speicherort auswählen.</translation>
    </message>
    <message>
        <source>The installer was unable to extract some files because the game seems to be running. Please close all game windows and try installing again.</source>
        <translation>Das Installationsprogramm konnte einige Dateien nicht entpacken, da das Spiel gerade läuft. Bitte alle Fenster für das Spiel schließen und erneut versuchen, die Installation durchzuführen.</translation>
    </message>
</context>
</TS>
