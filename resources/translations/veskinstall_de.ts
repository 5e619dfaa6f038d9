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
</TS>
