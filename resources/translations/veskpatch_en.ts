<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Vesk Patcher Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher Running</translation>
    </message>
    <message>
        <source>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</source>
        <comment>VeskPatcher</comment>
        <translation>Another user is currently running an instance of the Vesk Patcher from this installation directory. Only one instance of the patcher can be running at a time.</translation>
    </message>
    <message>
        <source>Vesk Patcher Still Running</source>
        <comment>Error</comment>
        <translation>Vesk Patcher Still Running</translation>
    </message>
    <message>
        <source>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</source>
        <comment>VeskPatcher</comment>
        <translation>An instance of the Vesk Patcher still appears to be running. You may experience difficulties patching.</translation>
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
        <translation>North America</translation>
    </message>
    <message>
        <source>Europe</source>
        <comment>Region Select ComboItem</comment>
        <translation>Europe</translation>
    </message>
    <message>
        <source>Russia</source>
        <comment>Region Select ComboItem</comment>
        <translation>Russia</translation>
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
        <translation>DirectX out of date!</translation>
    </message>
    <message>
        <source>Your Directx9 install needs to be updated</source>
        <comment>Software Checker</comment>
        <translation>Your Directx9 install needs to be updated</translation>
    </message>
    <message>
        <source>The DirectX 9.0c (June 2010) update failed to install
</source>
        <translation>The DirectX 9.0c (June 2010) update failed to install
</translation>
    </message>
    <message>
        <source>MSVC++ 2008 Redist not found &lt;br&gt; </source>
        <translation>MSVC++ 2008 Redist not found &lt;br&gt; </translation>
    </message>
    <message>
        <source>Click here to download</source>
        <translation>Click here to download</translation>
    </message>
    <message>
        <source>Do you wish to continue?</source>
        <translation>Do you wish to continue?</translation>
    </message>
    <message>
        <source>Missing Software!</source>
        <comment>Software Checker</comment>
        <translation>Missing Software!</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <comment>Download</comment>
        <translation>Download Failed</translation>
    </message>
    <message>
        <source>Unable to download DirectX web setup. (Error #4001)</source>
        <translation>Unable to download DirectX web setup. (Error #4001)</translation>
    </message>
    <message>
        <source>Setup Failed</source>
        <comment>Download</comment>
        <translation>Setup Failed</translation>
    </message>
    <message>
        <source>DirectX Web Setup Failed to start. (Error #4002)</source>
        <translation>DirectX Web Setup Failed to start. (Error #4002)</translation>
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
        <translation>Failed to find area</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Error!</translation>
    </message>
</context>
</TS>
