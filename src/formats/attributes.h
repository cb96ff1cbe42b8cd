// Attribute vocabulary shared with the host: every data-format (DFA_),
// buffer-descriptor (BDA_) and codec-property (CP_) identifier the codec reads
// or writes, with the accessor type of its value.
//
// Accessor rules: a value is read with the typed getter of its type and
// written with the typed setter of its type, except that unsigned long values
// are written with SetNumericProperty(u32) and double values with
// SetNumericProperty(double). Text values are written as (id, text, 256) and
// read as (id, buffer, &length); at most 255 characters, NUL-terminated.
// Enumeration types (DF_..._t, CodecOperation_t) and _tlkBool are 32 bits;
// see platform/host_types.h for their values.
#pragma once

#include "platform/guid.h"
#include "platform/host_types.h"
#include "platform/types.h"

// Data-format attributes of a compressed format, one per capability-record field, in
// record order (the order in which a compressed data format is written).
inline constexpr GUID DFA_VcId = MakeGuid("9E6D6470-A514-4783-8C5C-5640CD8AFD93");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_Name = MakeGuid("E76DD158-3E6D-4F6D-B292-BF5EFE7A8219");  // char* text, written with length 256
inline constexpr GUID DFA_FieldCount = MakeGuid("66ADC982-DFE7-4901-B642-C9300B06407F");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_StoredWidth = MakeGuid("7E6B0544-B9FB-466E-B8D5-AE288F5F8D5A");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_StoredHeight = MakeGuid("ACB31D13-4070-459B-8088-25A7FDE7D6A0");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_FrameType = MakeGuid("6BF07A06-5C6E-45D0-BE70-81E90623711C");  // DF_CompressedFrameType_t
inline constexpr GUID DFA_Family = MakeGuid("054FA992-BF39-4D47-B76F-AC2240336951");  // char* text, written with length 256
inline constexpr GUID DFA_C802B519 = MakeGuid("C802B519-4D11-43D8-AE95-95ED731A1081");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_CompressionFactor = MakeGuid("4E1A0165-642D-433A-BBB5-A6718F8E1FB3");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_D7DCEB23 = MakeGuid("D7DCEB23-F3EF-4CE7-92A3-C4B33EA38BB7");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_LineAdjust1 = MakeGuid("1356CCD3-00A8-4EC4-8840-EBAF4956205D");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_LineAdjust2 = MakeGuid("DF822D7A-D555-46D8-AF53-DD074482F4AE");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_74965E20 = MakeGuid("74965E20-C0E2-47AC-A222-48977C8165B3");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_FrameLayout = MakeGuid("34998FE6-6430-423B-87DA-8B61D5F0CE56");  // DF_FrameLayout_t
inline constexpr GUID DFA_FirstStoredLine1 = MakeGuid("C2E45E65-41EA-4B18-A645-961FA43A6D49");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_FirstStoredLine2 = MakeGuid("FD01D0DB-88D7-4CBF-A363-904DEED773E4");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_SignalStandard = MakeGuid("58917AEA-6B6B-4646-9A38-98C94A392330");  // DF_SignalStandard_t
inline constexpr GUID DFA_CompressionType = MakeGuid("59C351BC-24E5-4DFB-B038-0BFC8DB8364F");  // DF_CompressionType_t
inline constexpr GUID DFA_CompressionFamily = MakeGuid("9CD01D5B-4CC2-4CD3-B717-48CA81CDFB3A");  // DF_CompressionFamilyEnum_t
inline constexpr GUID DFA_FactorLabelType = MakeGuid("0B61EEF4-89E4-49ED-87FB-2018EB4633CF");  // DF_CompressionFactorLabelType_t
inline constexpr GUID DFA_05FDA1C8 = MakeGuid("05FDA1C8-31D4-4414-8C4E-B57FFE241D5F");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_ComponentType = MakeGuid("EA3E958F-23B2-4CB6-9D50-ED90985C8259");  // DF_ComponentType_t
inline constexpr GUID DFA_ComponentRangeType = MakeGuid("992D0C01-3E0B-43DD-A56B-0FFB1D820056");  // DF_ComponentRangeType_t
inline constexpr GUID DFA_ColorSpace = MakeGuid("50C79019-90D3-4CC3-B86A-3BF9C73EB787");  // DF_ColorSpace_t
inline constexpr GUID DFA_ChromaSubSampling = MakeGuid("7B89C324-C6B6-46DF-B5BD-5980CC4029F9");  // DF_ChromaSubSampling_t
inline constexpr GUID DFA_ActiveHeight = MakeGuid("A632AC77-D7AF-4B1D-AD49-A5284AB2AC2C");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_ActiveWidth = MakeGuid("D21B0F12-A047-45C7-B7FC-D5F48A0BCB8F");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_ExtraLines = MakeGuid("BA8D5128-1C5C-46AF-9E1E-8C90B38403FB");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_602663CE = MakeGuid("602663CE-BC9D-4D8E-A0CE-BF6549476FD0");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_65CE5495 = MakeGuid("65CE5495-7808-4075-AF30-F416B7C27790");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_AspectRatio = MakeGuid("192692B3-D022-480B-83FE-004E005B7F03");  // DF_AspectRatio_t
inline constexpr GUID DFA_6572968B = MakeGuid("6572968B-4D27-43DA-ADEA-C702D8230F5B");  // _tlkBool
inline constexpr GUID DFA_53CFF8DB = MakeGuid("53CFF8DB-99B1-4E01-BE8C-DFE319002B56");  // _tlkBool
inline constexpr GUID DFA_ColorSiting = MakeGuid("FE40E558-EC43-4783-B581-9586823E7185");  // DF_ColorSiting_t
inline constexpr GUID DFA_BufferWidth = MakeGuid("9CDE8E44-B677-47EA-BEFB-81B317444C3F");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_BufferHeight = MakeGuid("59CB03C3-E1A1-43C2-81CA-09E1E366931A");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_49E74F44 = MakeGuid("49E74F44-5DB1-4FBB-8A39-898E6E09EB1D");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_CCAB980E = MakeGuid("CCAB980E-B5F0-4A46-A355-ADBFEC38B117");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_Profile = MakeGuid("F03672FD-DD57-43F9-85A6-6D38751F714F");  // DF_Profile_t
inline constexpr GUID DFA_Level = MakeGuid("F3CCA96F-02BD-4835-918C-39144F17558C");  // DF_Level_t
inline constexpr GUID DFA_BitRateType = MakeGuid("A3F48251-C6CC-4328-BA26-3A13DC2087A5");  // DF_BitRateType_t
inline constexpr GUID DFA_5C72D3DB = MakeGuid("5C72D3DB-F9C7-495B-B90E-5C284869FB2A");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_17441494 = MakeGuid("17441494-3856-4421-94A1-5CC2F0D2A5AD");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_F1BCB44A = MakeGuid("F1BCB44A-EAAC-4C08-B5AA-4E1FB8F1EC8A");  // double, written with SetNumericProperty
inline constexpr GUID DFA_643DA082 = MakeGuid("643DA082-1C1E-4EEE-A761-A198079CD2E5");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_0FE33945 = MakeGuid("0FE33945-7CCE-47D3-9A46-66C76190D44D");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_09C6D291 = MakeGuid("09C6D291-A454-4B03-9DFB-8321322B936E");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID DFA_C3966230 = MakeGuid("C3966230-F68F-4604-9110-47555C3D54FC");  // _tlkBool
inline constexpr GUID DFA_833B6F4B = MakeGuid("833B6F4B-94B8-4732-9477-F7DB6C0505BB");  // unsigned long (u32), written with SetNumericProperty

// Further data-format attributes of an uncompressed format (read into
// UncompressedFormat_t; colour space, subsampling, signal standard, component type,
// range, 6572968B and 53CFF8DB are shared with the list above).
inline constexpr GUID DFA_ColorComponentOrder = MakeGuid("B8B83BA9-7866-42ED-9DE4-FC0D4FEC7A8B");  // DF_ColorComponentOrder_t
inline constexpr GUID DFA_Resolution = MakeGuid("39464574-694D-4C3C-B134-0B638EFDD8AE");  // DF_Resolution_t
inline constexpr GUID DFA_BufferFieldOrder = MakeGuid("FB2DFB30-4717-4785-8976-F284687DA564");  // DF_BufferFieldOrder_t
inline constexpr GUID DFA_BufferLineOrientation = MakeGuid("A41EC2D9-ADC8-4060-971A-318BF8BC292C");  // DF_BufferLineOrientation_t
inline constexpr GUID DFA_RasterGeometryType = MakeGuid("7A51203B-CC11-487E-B99A-37DC3BB203F2");  // DF_RasterGeometryType_t
inline constexpr GUID DFA_57D0A982 = MakeGuid("57D0A982-B101-4B9E-BCBB-026F91FAFEC1");  // unsigned long (u32), written with SetNumericProperty

// Flags of a data format, each read with the _tlkBool getter.
inline constexpr GUID DFA_IsCompressed = MakeGuid("3A980B17-2411-40FB-8256-9365955C761D");  // _tlkBool
inline constexpr GUID DFA_IsMetadata = MakeGuid("5DB7F008-B72B-4EBF-9F58-D333422FEE50");  // _tlkBool
inline constexpr GUID DFA_D090FD7F = MakeGuid("D090FD7F-23BC-46D6-8528-11639BDA972E");  // _tlkBool

// Buffer-descriptor attributes, on the host's buffer objects.
inline constexpr GUID BDA_DataPointer = MakeGuid("37842E6C-2E9C-4816-AF7E-5CD16E0C51CD");  // void *
inline constexpr GUID BDA_DataSize = MakeGuid("08196E30-2B73-4D95-8E52-C82B08CED66E");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_RowBytes = MakeGuid("A4A58495-16B0-4F86-B444-63B092743512");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_FieldOffset = MakeGuid("DB223540-7701-4B4B-B333-47E0B59BE5BA");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_3138C9DF = MakeGuid("3138C9DF-CCB2-4EDA-BE25-F845D360F079");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_2F1D275D = MakeGuid("2F1D275D-9932-4D57-8875-0E6A9D266BC7");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_0E211E18 = MakeGuid("0E211E18-E0CB-4BE3-A478-0E335961ED93");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_03390725 = MakeGuid("03390725-E23A-47FF-9210-58811A5600B4");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID BDA_A6D702CF = MakeGuid("A6D702CF-5EAD-477C-B494-701323EC66AA");  // _tlkBool
inline constexpr GUID BDA_F40FD141 = MakeGuid("F40FD141-81E8-4307-A18A-176DA34163C2");  // _tlkBool

// Properties of the codec component itself.
inline constexpr GUID CP_C4D47A33 = MakeGuid("C4D47A33-D369-4D5B-A79C-95D13D927A82");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID CP_174C05E3 = MakeGuid("174C05E3-9072-45F6-974C-80ECEF815A5C");  // unsigned long (u32), written with SetNumericProperty
inline constexpr GUID CP_5DDB94CE = MakeGuid("5DDB94CE-6987-43C3-A2E9-52435A0618F0");  // unsigned short (u16)
inline constexpr GUID CP_9D9F7D11 = MakeGuid("9D9F7D11-6160-4CFF-894D-BCC65DD7877D");  // unsigned short (u16)
