<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>VESK (Beta)</translation>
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
    <name>VeskInstallWidget</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK-Installationsprogramm</translation>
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
    <name>ZEL::VeskInstallApplication</name>
    <message>
        <source>VESK - Installer</source>
        <translation>VESK-Installationsprogramm</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallLicenseScreen</name>
    <message>
        <source>UPGRADE</source>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>REPAIR</source>
        <translation>REPARIEREN</translation>
    </message>
    <message>
        <source>UNINSTALL</source>
        <translation>DEINSTALLIEREN</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Uninstalling VESK...</source>
        <translation>VESK wird deinstalliert ...</translation>
    </message>
    <message>
        <source>Select installation directory...</source>
        <translation>Installationsverzeichnis auswählen ...</translation>
    </message>
    <message>
        <source>VESK is being uninstalled.
Please press OK when the uninstallation is complete.</source>
        <translation>VESK wird deinstalliert.
Bitte klicken Sie auf OK, sobald die Deinstallation abgeschlossen ist.</translation>
    </message>
    <message>
        <source>The installer will upgrade the copy of VESK installed in the following location:

%1</source>
        <translation>Das Installationsprogramm aktualisiert die VESK-Installation an folgendem Speicherort:

%1</translation>
    </message>
    <message>
        <source>The installer couldn&apos;t find an existing copy of VESK to upgrade. Please install the game first and then run this upgrade.</source>
        <translation>Das Installationsprogramm hat keine VESK-Installation gefunden, die es aktualisieren könnte. Bitte installieren Sie zuerst das Spiel und führen Sie danach diese Aktualisierung aus.</translation>
    </message>
    <message>
        <source>The installer has detected that VESK is already installed in the following location:

%1

If you choose Repair the installer will extract files to the existing location maintaining your downloaded data. If you choose Uninstall the existing copy will be removed and a new one will be installed from scratch.</source>
        <translation>Das Installationsprogramm hat festgestellt, dass VESK bereits an folgendem Speicherort installiert ist:

%1

Wenn Sie „Reparieren“ wählen, entpackt das Installationsprogramm die Dateien erneut an diesen Speicherort; Ihre heruntergeladenen Daten bleiben erhalten. Wenn Sie „Deinstallieren“ wählen, wird die vorhandene Installation entfernt und VESK vollständig neu installiert.</translation>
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
        <translation>Bitte legen Sie DVD&#xa0;%1 ein.</translation>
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
        <translation>Die Installation wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The installer has encountered an error and cannot continue
(error #{0})</source>
        <translation>Im Installationsprogramm ist ein Fehler aufgetreten; die Installation kann nicht fortgesetzt werden.
(Fehler #{0})</translation>
    </message>
    <message>
        <source>The installer is unable to copy VESK to the specified directory. Please choose a different install location or run the installer with administrator privileges.</source>
        <translation>Das Installationsprogramm kann VESK nicht in das angegebene Verzeichnis kopieren. Bitte wählen Sie ein anderes Verzeichnis, oder führen Sie das Installationsprogramm mit Administratorrechten aus.</translation>
    </message>
    <message>
        <source>The installer requires %1GB of free disk space but only %2GB are available.
Please select a different install location.</source>
        <translation>Das Installationsprogramm benötigt %1&#xa0;GB freien Speicherplatz, es sind aber nur %2&#xa0;GB verfügbar.
Bitte wählen Sie einen anderen Speicherort.</translation>
    </message>
    <message>
        <source>The installer was unable to extract some files because the game seems to be running. Please close all game windows and try installing again.</source>
        <translation>Das Installationsprogramm konnte einige Dateien nicht entpacken, da das Spiel anscheinend läuft. Bitte schließen Sie alle Fenster des Spiels und starten Sie die Installation erneut.</translation>
    </message>
    <message>
        <source>Launching VESK...</source>
        <translation>VESK wird gestartet ...</translation>
    </message>
    <message>
        <source>The installer was unable to launch VESK. Please launch the game from your desktop&apos;s application menu.</source>
        <translation>Das Installationsprogramm konnte VESK nicht starten. Bitte starten Sie das Spiel über das Anwendungsmenü Ihres Desktops.</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskInstallTask</name>
    <message>
        <source>Starting...</source>
        <translation>Wird gestartet ...</translation>
    </message>
    <message>
        <source>Extracting...</source>
        <translation>Wird entpackt ...</translation>
    </message>
    <message>
        <source>Extracting disc %1...</source>
        <translation>DVD %1 wird entpackt ...</translation>
    </message>
    <message>
        <source>Finishing...</source>
        <translation>Wird abgeschlossen ...</translation>
    </message>
    <message>
        <source>Extracting %1...</source>
        <translation>%1 wird entpackt ...</translation>
    </message>
    <message>
        <source>Morva Studios, Inc.</source>
        <translation>Morva Studios, Inc.</translation>
    </message>
    <message>
        <source>https://forums.playvesk.com/</source>
        <translation>https://forums.playvesk.com/</translation>
    </message>
    <message>
        <source>https://www.playvesk.com/en/</source>
        <translation>https://www.playvesk.com/en/</translation>
    </message>
    <message>
        <source>https://forums.playvesk.com/patch-notes/</source>
        <translation>https://forums.playvesk.com/patch-notes/</translation>
    </message>
    <message>
        <source>Uninstall %1</source>
        <translation>%1 deinstallieren</translation>
    </message>
    <message>
        <source>VESK Website</source>
        <translation>VESK-Website</translation>
    </message>
    <message>
        <source>https://www.playvesk.com/</source>
        <translation>https://www.playvesk.com/</translation>
    </message>
    <message>
        <source>Rolling back...</source>
        <translation>Änderungen werden rückgängig gemacht ...</translation>
    </message>
    <message>
        <source>Visual C++ Redistributable</source>
        <translation>Visual C++ Redistributable</translation>
    </message>
    <message>
        <source>DirectX Redistributable</source>
        <translation>DirectX Redistributable</translation>
    </message>
    <message>
        <source>Installing %1...</source>
        <translation>%1 wird installiert ...</translation>
    </message>
</context>
</TS>
