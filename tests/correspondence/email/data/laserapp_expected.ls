<?xml version="1.0"?>
<LADATA xmlns="http://www.laserapp.com/LADATA" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.laserapp.com/LADATA http://www.laserapp.com/LADATA/LADATA.xsd">
<ControlData>
<HostDesc>TARVICO Data Export To LaserApp</HostDesc>
<ConfirmCode>Ok!</ConfirmCode>
<DataPersistence>0</DataPersistence>
<HelpURLDesc>Click here for help</HelpURLDesc>
<HostName>TARVICO Data Export To LaserApp</HostName>
<OnlineHelpUrl>https://www.laserapp.com/support</OnlineHelpUrl>
</ControlData>
<ContactRecord>
<CLIENT_ID>12</CLIENT_ID>
<ClientAddress>12 Oak St</ClientAddress>
<ClientCellPhone>512-555-0101</ClientCellPhone>
<ClientCity>Austin</ClientCity>
<ClientDOB>4/5/1960</ClientDOB>
<ClientDrvLic>TX1234</ClientDrvLic>
<ClientEmail>rafael@example.com</ClientEmail>
<ClientFirstName>Rafael</ClientFirstName>
<ClientHomePhone>512-555-0100</ClientHomePhone>
<ClientIncome>55000.5</ClientIncome>
<ClientLastName>Gom&#233;z</ClientLastName>
<ClientLegalAddress>12 Oak St</ClientLegalAddress>
<ClientLegalCity>Austin</ClientLegalCity>
<ClientLegalState>TX</ClientLegalState>
<ClientLegalZip>78701</ClientLegalZip>
<ClientMaritalStatus></ClientMaritalStatus>
<ClientMI>L</ClientMI>
<ClientNumber>C-77</ClientNumber>
<ClientOccupation>Teacher</ClientOccupation>
<ClientSalutation>Rafa</ClientSalutation>
<ClientSex>M</ClientSex>
<ClientSSN>123-45-6789</ClientSSN>
<ClientState>TX</ClientState>
<ClientZip>78701</ClientZip>
<CompanyName>Gomez &amp; Sons</CompanyName>
<CompanyPhone>512-555-0199</CompanyPhone>
<CompanyPhoneExt>12</CompanyPhoneExt>
<CompanyTaxID>741852963</CompanyTaxID>
<SpouseCellPhone>512-555-0102</SpouseCellPhone>
<SpouseDOB>7/8/1962</SpouseDOB>
<SpouseDrvLic></SpouseDrvLic>
<SpouseEmail>ana@example.com</SpouseEmail>
<SpouseEmployerName>City Library</SpouseEmployerName>
<SpouseEmployerPhone></SpouseEmployerPhone>
<SpouseEmployerPhoneExt></SpouseEmployerPhoneExt>
<SpouseFirstName>Ana</SpouseFirstName>
<SpouseIncome></SpouseIncome>
<SpouseLastName>Gom&#233;z</SpouseLastName>
<SpouseMI></SpouseMI>
<SpouseOccupation>Librarian</SpouseOccupation>
<SpouseSalutation>Ana</SpouseSalutation>
<SpouseSex>F</SpouseSex>
<SpouseSSN>987-65-4321</SpouseSSN>
<Beneficiaries>
<Beneficiary>
<CLIENT_ID>12</CLIENT_ID>
<DOB>1/2/1990</DOB>
<First>Luis</First>
<HomePhone>512-555-0100</HomePhone>
<Last>Gom&#233;z</Last>
<Mi>R</Mi>
<Relationship>Son</Relationship>
<SSN>111-22-3333</SSN>
<Occupation>Student</Occupation>
<Email></Email>
</Beneficiary>
<Beneficiary>
<CLIENT_ID>12</CLIENT_ID>
<DOB>3/4/1993</DOB>
<First>Sofia &lt;Sofi&gt;</First>
<HomePhone></HomePhone>
<Last>Gom&#233;z</Last>
<Mi></Mi>
<Relationship>Daughter</Relationship>
<SSN>444-55-6666</SSN>
<Occupation></Occupation>
<Email>sofia@example.com</Email>
</Beneficiary>
</Beneficiaries>
</ContactRecord>
</LADATA>
