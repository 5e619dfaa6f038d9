<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk-Patcher läuft bereits</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Ein anderer Benutzer führt den Vesk-Patcher bereits aus diesem Installationsverzeichnis aus. Es kann immer nur eine Instanz des Patchers laufen.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk-Patcher läuft noch</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>Eine Instanz des Vesk-Patchers scheint noch zu laufen. Beim Patchen können Probleme auftreten.</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskSettings</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>North America</source>
        <comment>Region Select ComboItem</comment>
        <translation>Nordamerika</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europa</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russland</translation>
    </message>
    <message>
        <source>Korea</source>
        <comment>Region Select ComboItem</comment>
        <translation>Korea</translation>
    </message>
    <message>
        <source>China</source>
        <comment>Region Select ComboItem</comment>
        <translation>China</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <comment>Region Select ComboItem</comment>
        <translation>Taiwan</translation>
    </message>
</context>
<context>
    <name>SoftwareChecker</name>
    <message>
        <source>DirectX out of date!</source>
        <comment>Software Checker</comment>
        <translation>DirectX ist veraltet!</translation>
    </message>
    <message>
        <source>Your Directx9 install needs to be updated</source>
        <comment>Software Checker</comment>
        <translation>Ihre DirectX-9-Installation muss aktualisiert werden</translation>
    </message>
    <message>
        <source>The DirectX 9.0c (June 2010) update failed to install
</source>
        <translation>Das Update DirectX 9.0c (Juni 2010) konnte nicht installiert werden
</translation>
    </message>
    <message>
        <source>MSVC++ 2008 Redist not found &lt;br&gt; </source>
        <translation>MSVC++ 2008 Redist nicht gefunden &lt;br&gt; </translation>
    </message>
    <message>
        <source>Click here to download</source>
        <translation>Hier klicken zum Herunterladen</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Fehlende Software!</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>Unable to download DirectX web setup. (Error #4001)</source>
        <translation>Das DirectX-Websetup konnte nicht heruntergeladen werden. (Error #4001)</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Setup fehlgeschlagen</translation>
    </message>
    <message>
        <source>DirectX Web Setup Failed to start. (Error #4002)</source>
        <translation>Das DirectX-Websetup konnte nicht gestartet werden. (Error #4002)</translation>
    </message>
</context>
<context>
    <name>ZEL::VeskPatchUI</name>
    <message>
        <source>VESK - Patcher</source>
        <translation>VESK - Patcher</translation>
    </message>
    <message>
        <source>Failed to find area</source>
        <translation>Bereich nicht gefunden</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
</context>
<context>
    <name>SettingsUI</name>
    <message>
        <source>Are you sure you want to change languages?</source>
        <comment>Change Language</comment>
        <translation>Möchten Sie die Sprache wirklich ändern?</translation>
    </message>
    <message>
        <source>Are you sure you want to change languages?</source>
        <translation>Möchten Sie die Sprache wirklich ändern?</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>Sprache ändern?</translation>
    </message>
    <message>
        <source>Reset Settings?</source>
        <translation>Einstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>Are you sure you would like to reset all of your settings?</source>
        <translation>Möchten Sie wirklich alle Einstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>Apply Changes?</source>
        <translation>Änderungen übernehmen?</translation>
    </message>
    <message>
        <source>You've made changes to the settings without saving. Would you like to apply these settings?</source>
        <translation>Sie haben Einstellungen geändert, ohne sie zu speichern. Möchten Sie diese Einstellungen übernehmen?</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <comment>Window Select ComboItem</comment>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Windowed</source>
        <comment>Window Select ComboItem</comment>
        <translation>Fenster</translation>
    </message>
</context>
<context>
    <name>settingsuiClass</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>EINSTELLUNGEN</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Region:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Audio Language:</source>
        <translation>Audiosprache:</translation>
    </message>
    <message>
        <source>Window Mode:</source>
        <translation>Fenstermodus:</translation>
    </message>
    <message>
        <source>Peer-to-peer:</source>
        <translation>Peer-to-Peer:</translation>
    </message>
    <message>
        <source>Use peer-to-peer downloads</source>
        <translation>P2P-Downloads nutzen</translation>
    </message>
    <message>
        <source>Use direct downloads only</source>
        <translation>Nur direkte Downloads</translation>
    </message>
    <message>
        <source>Streaming Mode:</source>
        <translation>Streaming-Modus:</translation>
    </message>
    <message>
        <source>Download Speed:</source>
        <translation>Download-Geschwindigkeit:</translation>
    </message>
    <message>
        <source>Expansion Pack:</source>
        <translation>Erweiterung:</translation>
    </message>
    <message>
        <source>Vesk Settings:</source>
        <translation>Vesk-Optionen:</translation>
    </message>
    <message>
        <source>RESET ALL</source>
        <translation>ALLES ZURÜCKSETZEN</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
</context>
<context>
    <name>RegionSelectDialog</name>
    <message>
        <source>Select Region</source>
        <translation>Region wählen</translation>
    </message>
    <message>
        <source>Please select the region you wish to play in. Note this can be changed in the settings dialog.</source>
        <translation>Bitte wählen Sie die Region, in der Sie spielen möchten. Sie können sie später in den Einstellungen ändern.</translation>
    </message>
</context>
</TS>
